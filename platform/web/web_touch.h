// The page's on-screen controls, for a touch screen (web/page.js draws and
// watches them): each presses a key of the keyboard while it is held. The
// five driving controls press the key player 1 has bound to that action now
// (so a rebound key moves with it), and player 2's five, shown when two
// share a tablet, player 2's keys; the others press the key they name.
// The page's own text box, which brings up a phone's keyboard, types the
// name for the hiscore table: its characters arrive as typed text, its
// Enter and deletions as those keys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/faces/pad_actions.h"

namespace zelk::platform {

class WebTouchSink {
 public:
  virtual void TouchKey(uint8_t code) = 0;  // set-1, release | 0x80
  virtual void TouchText(std::string_view utf8) = 0;

 protected:
  ~WebTouchSink() = default;
};

// The page's numbers for its controls (data-control in web/page.js).
enum class TouchControl : uint8_t {
  SteerLeft, SteerRight, Accelerate, Brake, Reverse,
  Space, Esc, Enter, Up, Down, F1, F2, H, Backspace,
  P2SteerLeft, P2SteerRight, P2Accelerate, P2Brake, P2Reverse,
  Count
};

// The key a control presses now (0: none).
uint8_t KeyOfTouchControl(TouchControl control, const PadBindings& bindings);

class WebTouch {
 public:
  // Hands what the page's controls did since the last pump to `sink`.
  void Pump(const PadBindings& bindings, WebTouchSink& sink);
  // Lets go of every key a control holds.
  void ReleaseAll(WebTouchSink& sink);
  // The game reads typed text (a name is entered): the page offers its
  // text box. Told to the page when it changes.
  void SetTyping(bool typing);

 private:
  void Press(TouchControl control, bool down, const PadBindings& bindings, WebTouchSink& sink);

  std::array<uint8_t, static_cast<size_t>(TouchControl::Count)> held_{};  // the key each holds
  int typing_ = -1;
};

}  // namespace zelk::platform
