// The keyboard as a table of held keys, indexed by set-1 scan code, with the
// last key pressed and a latch that some key was pressed.
#pragma once

#include <cstdint>

#include "platform/pc/scan_codes.h"

namespace zelk::dev {

// The keys by their scan codes: dev::KEY_ESC is platform::keys::KEY_ESC.
using namespace platform::keys;

// 1 while the key is held, else 0.
extern uint8_t KeyDown[128];
extern uint8_t lastKeyPressed;
extern bool keyPressedLatch;

void InstallKeyboard();
void RemoveKeyboard();
void OnKeyboardEvent(uint8_t code);
// True if a key was pressed since the latch was last cleared; clears it.
bool TakeKeyPress();
void ClearKeys();

// The keys that turn the sound off and on: the keypad's minus and plus, and
// for keyboards without a keypad the main row's - and =/+.
bool SoundOffKeyDown();
bool SoundOnKeyDown();

// The common waits.
void WaitUntilKeyDown(uint8_t code);
void WaitUntilKeyUp(uint8_t code);
// Down, then up again.
void WaitForKeyPressAndRelease(uint8_t code);
void WaitForAnyKeyPress();

// While set, called after every step of the timed waits (WaitTicks and the
// display's WaitRetrace): a demo race watches there for the key that ends it.
using KeyWatch = void (*)();
extern KeyWatch keyWatch;

}  // namespace zelk::dev
