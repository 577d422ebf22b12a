// The keyboard and the pads as the game sees them: the keyboard handler
// that gets every set-1 byte, the typed-character queue of the system's own
// handler, and what the pads' controls mean.
#pragma once

#include <cstdint>

#include "platform/faces/pad_actions.h"

namespace zelk::platform {

using KeyboardHandler = void (*)(uint8_t code);

class KeysFace {
 public:
  virtual KeyboardHandler GetKeyboardHandler() const = 0;
  virtual void SetKeyboardHandler(KeyboardHandler handler) = 0;
  // Takes the next typed character (code page 437), if there is one: the
  // system's keyboard handler queues them while it is installed.
  virtual bool TakeTypedChar(uint8_t& code) = 0;
  // The game says once what the pads' controls mean (see pad_actions.h).
  virtual void SetPadBindings(const PadBindings& bindings) = 0;
  // False while the system's keyboard handling is in place (a name is typed).
  virtual bool GameReadsKeys() const = 0;
  // True while a race's frame loop runs (the pads drive the cars only then):
  // the frame loop says so as it starts and ends.
  virtual void SetRacing(bool racing) = 0;
  virtual bool Racing() const = 0;

 protected:
  ~KeysFace() = default;
};

// The keyboard of the machine the game runs on.
KeysFace& TheKeys();

}  // namespace zelk::platform
