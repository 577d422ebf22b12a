// PC keyboard scan codes (set 1) for the keys of a modern keyboard.
//
// Keys are named by their USB HID usage (keyboard page 0x07), which is also
// the number SDL gives a key's scancode, so the table needs no window system.
// A key that the PC keyboard sends with the extended prefix (grey arrows,
// right Ctrl and Alt, keypad Enter and slash, the grey editing keys) gives
// its base code, as the game's keyboard handler sees it once the prefix byte
// has been taken for a release of key 96.
#pragma once

#include <cstdint>

namespace zelk::platform {

// The set-1 make code of the key with HID usage `usage`, 1..127, or 0 for
// a key the PC keyboard has no code for (media keys, F13 and up, Pause) and
// for F12, which the window keeps for its screenshots.
uint8_t Set1FromUsbUsage(int usage);

}  // namespace zelk::platform
