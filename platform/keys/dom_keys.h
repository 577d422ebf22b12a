// The keys of a browser's keyboard events. KeyboardEvent.code names the
// physical key ("KeyA", "ShiftLeft", "Numpad5") whatever the layout, so the
// game's keys stay where its players expect them on every keyboard.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::platform {

// The USB HID usage (keyboard page 0x07) of the key a KeyboardEvent.code
// names, or 0 for a name the PC keyboard has no key for.
int UsbUsageFromDomCode(std::string_view code);

// Every name UsbUsageFromDomCode knows, with its usage: the page's own
// script, which must decide at once whether a key event is the game's,
// is handed them.
std::vector<std::pair<std::string, int>> EveryDomCode();

}  // namespace zelk::platform
