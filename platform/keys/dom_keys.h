// The keys of a browser's keyboard events. KeyboardEvent.code names the
// physical key ("KeyA", "ShiftLeft", "Numpad5") whatever the layout, so the
// game's keys stay where its players expect them on every keyboard.
#pragma once

#include <string_view>

namespace zelk::platform {

// The USB HID usage (keyboard page 0x07) of the key a KeyboardEvent.code
// names, or 0 for a name the PC keyboard has no key for.
int UsbUsageFromDomCode(std::string_view code);

}  // namespace zelk::platform
