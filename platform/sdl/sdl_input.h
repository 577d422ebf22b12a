// The window's events as the game's machine sees them: keys as set-1 scan
// code bytes (auto-repeat as further presses), typed text, the close button,
// focus, gamepad events, and the window's own keys (F11 and Alt+Enter for
// full screen, F12 for a screenshot), which the game never sees.
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <string_view>

namespace zelk::platform {

// What the events ask for.
class InputSink {
 public:
  virtual void Key(uint8_t code) = 0;  // press < 128, release code | 0x80
  virtual void Text(std::string_view utf8) = 0;
  virtual void CloseRequested() = 0;
  virtual void ToggleFullscreen() = 0;
  virtual void FocusChanged(bool focused) = 0;
  virtual void WindowResized() = 0;
  virtual void WindowExposed() = 0;
  virtual void Screenshot() = 0;
  // A gamepad plugged in or out, or a button pressed.
  virtual void PadEvent(const SDL_Event& e) = 0;

 protected:
  ~InputSink() = default;
};

class SdlInput {
 public:
  // Takes every event waiting in SDL's queue and hands it on. `news` says
  // whether the window system may have sent something since the last pump
  // (always, where it cannot tell): without news SDL's own fetch, a few
  // system calls, is skipped, except for a while after the last event (SDL
  // finishes some changes, as a focus change, some time after their event)
  // and once in a while regardless (for SDL's own timers: the screen saver
  // held off, a gamepad plugged in).
  void Pump(InputSink& sink, bool news = true);
  // Sends a release for every key still held (the window lost the focus).
  void ReleaseAll(InputSink& sink);

 private:
  void Handle(const SDL_Event& e, InputSink& sink);
  void KeyDown(const SDL_KeyboardEvent& key, InputSink& sink);
  void KeyUp(const SDL_KeyboardEvent& key, InputSink& sink);

  // Pumps without news since the last event (up to KEEP_FETCHING), and
  // pumps left until the next fetch regardless.
  int quiet_ = 0;
  int untilFetch_ = 0;
  std::bitset<SDL_NUM_SCANCODES> held_;  // by SDL scancode
  bool unfocused_ = false;               // keys go elsewhere: none for the game
};

}  // namespace zelk::platform
