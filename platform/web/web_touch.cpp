/*
 * Turns the queued lines from the page's on-screen controls into key codes and typed text for a
 * sink. Pump drains the queue and passes each control's change to Press, which looks up the key
 * through KeyOfTouchControl and remembers it in held_. That array, one code per control with 0 for
 * none, is what later releases rely on, in Press and ReleaseAll alike.
 */
#include "platform/web/web_touch.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/pc/scan_codes.h"
#include "platform/web/web_page.h"

namespace zelk::platform {
namespace {

// JavaScript inside: clang-format would break its operators.
// clang-format off
EM_JS(void, js_touch_typing, (int typing), { Module.zelkGame.setTyping(!!typing); });
// clang-format on

}  // namespace

uint8_t KeyOfTouchControl(TouchControl control, const PadBindings& bindings) {
  auto bound = [&](PadAction action, int player = 1) -> uint8_t {
    // With no actionKey callback set, a driving control yields 0, which Press treats as no key at
    // all.
    return bindings.actionKey ? bindings.actionKey(player, action) : 0;
  };
  switch (control) {
    case TouchControl::SteerLeft:
      return bound(PadAction::Left);
    case TouchControl::SteerRight:
      return bound(PadAction::Right);
    case TouchControl::Accelerate:
      return bound(PadAction::Accelerate);
    case TouchControl::Brake:
      return bound(PadAction::Brake);
    case TouchControl::Reverse:
      return bound(PadAction::Reverse);
    case TouchControl::Space:
      return keys::KEY_SPACE;
    case TouchControl::Esc:
      return keys::KEY_ESC;
    case TouchControl::Enter:
      return keys::KEY_ENTER;
    case TouchControl::Up:
      return keys::KEY_UP;
    case TouchControl::Down:
      return keys::KEY_DOWN;
    case TouchControl::F1:
      return keys::KEY_F1;
    case TouchControl::F2:
      return keys::KEY_F2;
    case TouchControl::H:
      return keys::KEY_H;
    case TouchControl::Backspace:
      return keys::KEY_BACKSPACE;
    case TouchControl::P2SteerLeft:
      return bound(PadAction::Left, 2);
    case TouchControl::P2SteerRight:
      return bound(PadAction::Right, 2);
    case TouchControl::P2Accelerate:
      return bound(PadAction::Accelerate, 2);
    case TouchControl::P2Brake:
      return bound(PadAction::Brake, 2);
    case TouchControl::P2Reverse:
      return bound(PadAction::Reverse, 2);
    case TouchControl::Count:
      break;
  }
  return 0;
}

void WebTouch::Press(TouchControl control, bool down, const PadBindings& bindings, WebTouchSink& sink) {
  uint8_t& held = held_[static_cast<size_t>(control)];
  // A second down while a key is held is ignored, so the sink gets one press per hold.
  if (down && held == 0) {
    held = KeyOfTouchControl(control, bindings);
    if (held != 0) sink.TouchKey(held);
  } else if (!down && held != 0) {
    // The release uses the code stored at the press, not a fresh lookup, so a key rebound
    // meanwhile is still let go: 0x1E goes out as 0x9E.
    sink.TouchKey(static_cast<uint8_t>(held | keys::RELEASE));
    held = 0;
  }
}

// What the controls did, as lines "D n", "U n" (control n down or up) and
// "T text".
void WebTouch::Pump(const PadBindings& bindings, WebTouchSink& sink) {
  page::TakeQueue(page::Queue::Touches, [&](std::string_view line) {
    // The shortest useful line is a letter, a space and one character, such as "D 5".
    if (line.size() < 3) return;
    if (line[0] == 'T') {
      sink.TouchText(line.substr(2));
      return;
    }
    const int control = std::atoi(std::string(line.substr(2)).c_str());
    // The number indexes held_, so it must lie below Count.
    if (control < 0 || control >= static_cast<int>(TouchControl::Count)) return;
    Press(static_cast<TouchControl>(control), line[0] == 'D', bindings, sink);
  });
}

void WebTouch::ReleaseAll(WebTouchSink& sink) {
  for (uint8_t& held : held_) {
    if (held == 0) continue;
    sink.TouchKey(static_cast<uint8_t>(held | keys::RELEASE));
    // Once cleared, a late "U" line for this control sends no second release.
    held = 0;
  }
}

void WebTouch::SetTyping(bool typing) {
  // typing_ starts at -1, equal to neither 0 nor 1, so the first call reaches the page even for
  // false.
  if (static_cast<int>(typing) == typing_) return;
  typing_ = typing ? 1 : 0;
  js_touch_typing(typing ? 1 : 0);
}

}  // namespace zelk::platform
