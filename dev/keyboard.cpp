/*
 * Turns key events into a table of held keys and a press latch, which the waits below poll while
 * idling. OnKeyboardEvent sets both once InstallKeyboard has put it in place of the earlier
 * handler.
 */
#include "dev/keyboard.h"

#include "platform/faces/keys.h"
#include "platform/faces/timer.h"

namespace zelk::dev {
namespace {

platform::KeyboardHandler g_previousHandler = nullptr;

}  // namespace

uint8_t KeyDown[128] = {};
KeyWatch keyWatch = nullptr;
uint8_t lastKeyPressed = 0;
bool keyPressedLatch = false;

void OnKeyboardEvent(uint8_t code) {
  // Codes from 128 up are releases: 0x1E marks entry 30 as held, and 0x9E (158) clears it again.
  if (code < 128) {
    lastKeyPressed = code;
    KeyDown[code] = 1;
    keyPressedLatch = true;
  } else {
    KeyDown[code - 128] = 0;
  }
}

void InstallKeyboard() {
  platform::KeysFace& keys = platform::TheKeys();
  // A repeated install must not save our own handler as the previous one, or RemoveKeyboard could
  // never restore the real one.
  if (keys.GetKeyboardHandler() != &OnKeyboardEvent) g_previousHandler = keys.GetKeyboardHandler();
  keys.SetKeyboardHandler(&OnKeyboardEvent);
  // The lock lights stay as they are: on a desktop they belong to the
  // system, and no game of ours turns them off behind the player's back.
  ClearKeys();
}

void RemoveKeyboard() {
  platform::KeysFace& keys = platform::TheKeys();
  if (keys.GetKeyboardHandler() == &OnKeyboardEvent && g_previousHandler != nullptr) {
    keys.SetKeyboardHandler(g_previousHandler);
  }
}

bool TakeKeyPress() {
  if (!keyPressedLatch) return false;
  keyPressedLatch = false;
  return true;
}

// A key still held reads as up until its next press event; lastKeyPressed is kept.
void ClearKeys() {
  for (auto& key : KeyDown) key = 0;
  keyPressedLatch = false;
}

void WaitUntilKeyDown(uint8_t code) {
  while (KeyDown[code] != 1) platform::TheTimer().Idle("waiting for a key to go down");
}

void WaitUntilKeyUp(uint8_t code) {
  while (KeyDown[code] == 1) platform::TheTimer().Idle("waiting for a key to be released");
}

void WaitForKeyPressAndRelease(uint8_t code) {
  WaitUntilKeyDown(code);
  WaitUntilKeyUp(code);
}

// A press latched earlier ends the wait at once, so callers wanting a fresh one call ClearKeys
// first.
void WaitForAnyKeyPress() {
  while (!TakeKeyPress()) platform::TheTimer().Idle("waiting for any key press");
}

bool SoundOffKeyDown() { return KeyDown[KEY_KP_MINUS] == 1 || KeyDown[KEY_MINUS] == 1; }
bool SoundOnKeyDown() { return KeyDown[KEY_KP_PLUS] == 1 || KeyDown[KEY_EQUALS] == 1; }

}  // namespace zelk::dev
