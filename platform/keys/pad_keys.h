// One gamepad's controls as keys of the keyboard. In a race the pad drives
// its player's car through the keys that player has bound; on the screens it
// works as the arrows, Enter, Esc, Space, F2 and H; while a name is typed it
// types one (up and down through the letters, A next, B back, Start done). The pad holds a key while
// a control asks for it and lets go when none does, so whatever changes the
// meaning of a control (a race starting or ending, a key rebound, the pad
// pulled out) moves the keys along with it and never leaves one stuck.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "platform/faces/pad_actions.h"
#include "platform/machine/machine.h"

namespace zelk::platform {

enum class PadButton : uint8_t { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight, Count };

// A pad as read at one moment, in SDL's ranges: the left stick's sideways
// axis -32768..32767 (negative to the left), the triggers 0..32767.
struct PadReading {
  uint16_t buttons = 0;  // one bit for each PadButton
  int16_t stickX = 0;
  int16_t leftTrigger = 0;
  int16_t rightTrigger = 0;

  void Press(PadButton b) { buttons = static_cast<uint16_t>(buttons | 1u << static_cast<int>(b)); }
  bool Has(PadButton b) const { return (buttons >> static_cast<int>(b) & 1u) != 0; }
};

enum class PadMode : uint8_t {
  Off,      // the window is in the background, or the game reads no keys
  Typing,   // a name is typed
  Screens,  // title, menus and results
  Race,     // the cars are driven
  Demo,     // a demo race runs: every control presses Space, which ends it
};

PadMode PadModeNow(const PadBindings& bindings, bool gameReadsKeys, bool focused);

// Where a pad's key bytes go: a press is the set-1 code, a release code | 0x80.
class PadKeySink {
 public:
  virtual void PadKey(int player, uint8_t code) = 0;
  // Characters typed with the pad (UTF-8), as the keyboard types them.
  virtual void PadText(int player, std::string_view utf8) = 0;

 protected:
  ~PadKeySink() = default;
};

// Stick and triggers count as pressed past these, and as let go again only
// below the lower figure, so a thumb resting near the edge does not chatter.
constexpr int STICK_PRESS = 13000;
constexpr int STICK_LET_GO = 8000;
constexpr int TRIGGER_PRESS = 12000;
constexpr int TRIGGER_LET_GO = 6000;
// The D-pad's arrows repeat on the screens as a keyboard's do.
constexpr PitTime REPEAT_DELAY = PIT_CLOCK_HZ / 2;
constexpr PitTime REPEAT_INTERVAL = PIT_CLOCK_HZ * 10 / 109;

class PadKeys {
 public:
  explicit PadKeys(int player) : player_(player) {}

  // Holds the keys that `reading` asks for in `mode` and lets go of the
  // others. A control held while the pad turns to the screens (a race ends,
  // the name entry is over) counts only once it has been let go: a brake
  // held over the finish line must not become Esc on the title screen.
  void Update(const PadReading& reading, PadMode mode, const PadBindings& bindings, PitTime now,
              PadKeySink& sink);
  // Lets go of every key (the pad was pulled out).
  void ReleaseAll(PadKeySink& sink);
  bool Holds(uint8_t code) const { return held_.test(code & 0x7F); }
  int Player() const { return player_; }

 private:
  enum Control : uint8_t {
    STICK_LEFT = static_cast<uint8_t>(PadButton::Count),
    STICK_RIGHT,
    LEFT_TRIGGER,
    RIGHT_TRIGGER,
    CONTROL_COUNT
  };
  void ReadControls(const PadReading& reading);
  // Typing: what the controls pressed since the last update do to the line.
  void Type(const std::bitset<CONTROL_COUNT>& pressed, PitTime now, PadKeySink& sink);
  void Tap(uint8_t code, PadKeySink& sink);
  void ShowLetter(PadKeySink& sink);
  uint8_t CodeFor(int control, PadMode mode, const PadBindings& bindings) const;

  int player_;
  PadMode mode_ = PadMode::Off;
  std::bitset<CONTROL_COUNT> active_;
  std::bitset<CONTROL_COUNT> spent_;  // held since the pad turned to the screens
  std::bitset<128> held_;
  PitTime repeatAt_[128] = {};
  // Typing: the letter shown last, not yet taken with A (-1: none), and
  // when a held up or down steps on.
  int letter_ = -1;
  PitTime letterRepeatAt_ = 0;
};

// The characters up and down step through while a name is typed, in order.
inline constexpr std::string_view PAD_LETTERS[] = {
    "A",      "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",      "N",
    "O",      "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "\u00c5", "\u00c4",
    "\u00d6", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " ", "-",      "."};

}  // namespace zelk::platform
