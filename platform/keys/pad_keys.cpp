#include "platform/keys/pad_keys.h"

#include <iterator>

#include "platform/pc/scan_codes.h"

namespace zelk::platform {
namespace {

using namespace keys;

constexpr int Button(PadButton b) { return static_cast<int>(b); }

bool Repeats(uint8_t code) { return code == KEY_UP || code == KEY_DOWN; }

// Past `press` it is on, below `letGo` off, in between as it was.
bool WithHysteresis(int value, int press, int letGo, bool was) {
  if (value >= press) return true;
  if (value < letGo) return false;
  return was;
}

}  // namespace

constexpr int LETTER_COUNT = static_cast<int>(std::size(PAD_LETTERS));

PadMode PadModeNow(const PadBindings& bindings, bool gameReadsKeys, bool focused) {
  if (!focused) return PadMode::Off;
  // The game reads no keys: a name is typed, or the game is starting or
  // ending and reads nothing at all.
  if (!gameReadsKeys) return bindings.typing && bindings.typing() ? PadMode::Typing : PadMode::Off;
  if (bindings.demo && bindings.demo()) return PadMode::Demo;
  return bindings.racing && bindings.racing() ? PadMode::Race : PadMode::Screens;
}

void PadKeys::ReadControls(const PadReading& reading) {
  for (int b = 0; b < Button(PadButton::Count); ++b) active_[b] = reading.Has(static_cast<PadButton>(b));
  const int x = reading.stickX;
  active_[STICK_LEFT] = WithHysteresis(-x, STICK_PRESS, STICK_LET_GO, active_[STICK_LEFT]);
  active_[STICK_RIGHT] = WithHysteresis(x, STICK_PRESS, STICK_LET_GO, active_[STICK_RIGHT]);
  active_[LEFT_TRIGGER] =
      WithHysteresis(reading.leftTrigger, TRIGGER_PRESS, TRIGGER_LET_GO, active_[LEFT_TRIGGER]);
  active_[RIGHT_TRIGGER] =
      WithHysteresis(reading.rightTrigger, TRIGGER_PRESS, TRIGGER_LET_GO, active_[RIGHT_TRIGGER]);
}

uint8_t PadKeys::CodeFor(int control, PadMode mode, const PadBindings& bindings) const {
  if (mode == PadMode::Race) {
    auto bound = [&](PadAction action) -> uint8_t {
      return bindings.actionKey ? static_cast<uint8_t>(bindings.actionKey(player_, action) & 0x7F) : 0;
    };
    switch (control) {
      case Button(PadButton::DpadLeft):
      case STICK_LEFT:
        return bound(PadAction::Left);
      case Button(PadButton::DpadRight):
      case STICK_RIGHT:
        return bound(PadAction::Right);
      case Button(PadButton::A):
      case RIGHT_TRIGGER:
        return bound(PadAction::Accelerate);
      case Button(PadButton::B):
      case LEFT_TRIGGER:
        return bound(PadAction::Brake);
      case Button(PadButton::X):
        return bound(PadAction::Reverse);
      case Button(PadButton::Back):
        return KEY_ESC;  // leaves the race, as Esc does
      default:
        return 0;
    }
  }
  if (mode == PadMode::Demo) return KEY_SPACE;
  if (mode == PadMode::Screens) {
    switch (control) {
      case Button(PadButton::DpadUp):
        return KEY_UP;
      case Button(PadButton::DpadDown):
        return KEY_DOWN;
      case Button(PadButton::A):
        return KEY_ENTER;
      case Button(PadButton::B):
      case Button(PadButton::Back):
        return KEY_ESC;
      case Button(PadButton::Start):
        return KEY_SPACE;
      case Button(PadButton::X):
        return KEY_F2;
      case Button(PadButton::Y):
        return KEY_H;
      default:
        return 0;
    }
  }
  return 0;
}

// A key pressed and let go at once: the line's Backspace and Enter.
void PadKeys::Tap(uint8_t code, PadKeySink& sink) {
  sink.PadKey(player_, code);
  sink.PadKey(player_, static_cast<uint8_t>(code | RELEASE));
}

// The letter in place of the one shown before it (the line takes it as
// typed; at its full length the line refuses it, and the next step then
// goes over its last letter).
void PadKeys::ShowLetter(PadKeySink& sink) { sink.PadText(player_, PAD_LETTERS[letter_]); }

void PadKeys::Type(const std::bitset<CONTROL_COUNT>& pressed, PitTime now, PadKeySink& sink) {
  const bool up = active_[Button(PadButton::DpadUp)] && !spent_[Button(PadButton::DpadUp)];
  const bool down = active_[Button(PadButton::DpadDown)] && !spent_[Button(PadButton::DpadDown)];
  int step = 0;
  if (pressed[Button(PadButton::DpadUp)] || pressed[Button(PadButton::DpadDown)]) {
    step = pressed[Button(PadButton::DpadUp)] ? 1 : -1;
    letterRepeatAt_ = now + REPEAT_DELAY;
  } else if ((up != down) && now >= letterRepeatAt_) {
    step = up ? 1 : -1;
    letterRepeatAt_ =
        now - letterRepeatAt_ < REPEAT_INTERVAL ? letterRepeatAt_ + REPEAT_INTERVAL : now + REPEAT_INTERVAL;
  }
  if (step != 0) {
    if (letter_ < 0) {
      letter_ = 0;
    } else {
      Tap(KEY_BACKSPACE, sink);
      letter_ = (letter_ + step + LETTER_COUNT) % LETTER_COUNT;
    }
    ShowLetter(sink);
  }
  if (pressed[Button(PadButton::A)]) letter_ = -1;  // taken: the next step begins a new letter
  if (pressed[Button(PadButton::B)]) {
    // The letter shown, or else the last one taken, goes.
    Tap(KEY_BACKSPACE, sink);
    letter_ = -1;
  }
  if (pressed[Button(PadButton::Start)]) {
    letter_ = -1;
    Tap(KEY_ENTER, sink);
  }
}

void PadKeys::Update(const PadReading& reading, PadMode mode, const PadBindings& bindings, PitTime now,
                     PadKeySink& sink) {
  const std::bitset<CONTROL_COUNT> before = active_ & ~spent_;
  ReadControls(reading);
  // So does a control held when a demo starts or a name is to be typed:
  // only a new press counts.
  if ((mode == PadMode::Screens || mode == PadMode::Demo || mode == PadMode::Typing) && mode_ != mode) {
    spent_ = active_;
  }
  spent_ &= active_;
  if (mode == PadMode::Typing && mode_ != PadMode::Typing) letter_ = -1;
  mode_ = mode;
  if (mode == PadMode::Typing) Type(active_ & ~spent_ & ~before, now, sink);

  std::bitset<128> want;
  for (int c = 0; c < CONTROL_COUNT; ++c) {
    if (!active_[c] || spent_[c]) continue;
    if (const uint8_t code = CodeFor(c, mode, bindings); code != 0) want.set(code);
  }
  // Releases first: a key that changes hands is never down twice.
  for (int code = 0; code < 128; ++code) {
    if (held_[code] && !want[code]) {
      held_.reset(code);
      sink.PadKey(player_, static_cast<uint8_t>(code | RELEASE));
    }
  }
  for (int code = 0; code < 128; ++code) {
    if (!want[code]) continue;
    const auto key = static_cast<uint8_t>(code);
    if (!held_[code]) {
      held_.set(code);
      repeatAt_[code] = now + REPEAT_DELAY;
      sink.PadKey(player_, key);
    } else if (mode == PadMode::Screens && Repeats(key) && now >= repeatAt_[code]) {
      // After a long wait (a pause) the repeat goes on from now, not in a burst.
      repeatAt_[code] =
          now - repeatAt_[code] < REPEAT_INTERVAL ? repeatAt_[code] + REPEAT_INTERVAL : now + REPEAT_INTERVAL;
      sink.PadKey(player_, key);
    }
  }
}

void PadKeys::ReleaseAll(PadKeySink& sink) {
  for (int code = 0; code < 128; ++code) {
    if (!held_[code]) continue;
    held_.reset(code);
    sink.PadKey(player_, static_cast<uint8_t>(code | RELEASE));
  }
  active_.reset();
  spent_.reset();
}

}  // namespace zelk::platform
