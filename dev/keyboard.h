// The keyboard as a table of held keys, indexed by set-1 scan code, with the
// last key pressed and a latch that some key was pressed.
#pragma once

#include <cstdint>

namespace zelk::dev {

constexpr uint8_t KEY_ESC = 1;
constexpr uint8_t KEY_BACKSPACE = 14;
constexpr uint8_t KEY_ENTER = 28;
constexpr uint8_t KEY_CTRL = 29;
constexpr uint8_t KEY_A = 30;
constexpr uint8_t KEY_S = 31;
constexpr uint8_t KEY_F = 33;
constexpr uint8_t KEY_H = 35;
constexpr uint8_t KEY_Z = 44;
constexpr uint8_t KEY_X = 45;
constexpr uint8_t KEY_ALT = 56;
constexpr uint8_t KEY_SPACE = 57;
constexpr uint8_t KEY_F1 = 59;
constexpr uint8_t KEY_F2 = 60;
constexpr uint8_t KEY_UP = 72;
constexpr uint8_t KEY_KP_MINUS = 74;
constexpr uint8_t KEY_LEFT = 75;
constexpr uint8_t KEY_RIGHT = 77;
constexpr uint8_t KEY_KP_PLUS = 78;
constexpr uint8_t KEY_DOWN = 80;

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

// The common waits.
void WaitUntilKeyDown(uint8_t code);
void WaitUntilKeyUp(uint8_t code);
// Down, then up again.
void WaitForKeyPressAndRelease(uint8_t code);
void WaitForAnyKeyPress();

}  // namespace zelk::dev
