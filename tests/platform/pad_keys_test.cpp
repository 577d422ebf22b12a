// A pad's controls as keys: what each control holds in a race (through the
// player's bindings) and on the screens, the changes between the two, the
// stick's and triggers' thresholds and the D-pad's repeat.
#include "platform/keys/pad_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk::platform {
namespace {

// Player 1 on the default keys of car 1, player 2 on car 2's; tests rebind.
uint8_t g_keys[3][5] = {{}, {31, 33, 30, 44, 45}, {75, 77, 29, 56, 80}};
bool g_racing = false;
bool g_demo = false;
bool g_typing = true;

uint8_t ActionKey(int player, PadAction a) { return g_keys[player][static_cast<int>(a)]; }
bool Racing() { return g_racing; }
bool Demo() { return g_demo; }
bool Typing() { return g_typing; }
const PadBindings BINDINGS{&ActionKey, &Racing, &Demo, &Typing};

struct Recorder : PadKeySink {
  void PadKey(int player, uint8_t code) override {
    EXPECT_EQ(player, expectedPlayer);
    events.push_back(((code & 0x80) ? "-" : "+") + std::to_string(code & 0x7F));
  }
  void PadText(int player, std::string_view utf8) override {
    EXPECT_EQ(player, expectedPlayer);
    events.push_back("'" + std::string(utf8) + "'");
  }
  // "+30 -28 'A'": presses, releases and typed text since the last call.
  std::string Take() {
    std::string s;
    for (const std::string& e : events) s += (s.empty() ? "" : " ") + e;
    events.clear();
    return s;
  }
  std::vector<std::string> events;
  int expectedPlayer = 1;
};

PadReading Buttons(std::initializer_list<PadButton> buttons) {
  PadReading r;
  for (PadButton b : buttons) r.Press(b);
  return r;
}

class PadKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_racing = false;
    g_demo = false;
    g_keys[1][0] = 31, g_keys[1][1] = 33, g_keys[1][2] = 30, g_keys[1][3] = 44, g_keys[1][4] = 45;
    g_keys[2][0] = 75, g_keys[2][1] = 77, g_keys[2][2] = 29, g_keys[2][3] = 56, g_keys[2][4] = 80;
  }
  std::string Step(const PadReading& r, PadMode mode, PitTime now = 0) {
    pad.Update(r, mode, BINDINGS, now, out);
    return out.Take();
  }
  PadKeys pad{1};
  Recorder out;
};

TEST_F(PadKeysTest, InARaceEachControlHoldsItsPlayersBoundKey) {
  struct Case {
    const char* what;
    PadReading reading;
    int player;
    const char* keys;
  };
  PadReading stickLeft, stickRight, leftTrigger, rightTrigger;
  stickLeft.stickX = -20000;
  stickRight.stickX = 20000;
  leftTrigger.leftTrigger = 30000;
  rightTrigger.rightTrigger = 30000;
  const Case cases[] = {
      {"D-pad left", Buttons({PadButton::DpadLeft}), 1, "+31"},
      {"stick left", stickLeft, 1, "+31"},
      {"D-pad right", Buttons({PadButton::DpadRight}), 1, "+33"},
      {"stick right", stickRight, 2, "+77"},
      {"A", Buttons({PadButton::A}), 1, "+30"},
      {"right trigger", rightTrigger, 2, "+29"},
      {"B", Buttons({PadButton::B}), 2, "+56"},
      {"left trigger", leftTrigger, 1, "+44"},
      {"X", Buttons({PadButton::X}), 2, "+80"},
      {"Back leaves the race", Buttons({PadButton::Back}), 2, "+1"},
      {"Y, Start and the D-pad's up and down do nothing",
       Buttons({PadButton::Y, PadButton::Start, PadButton::DpadUp, PadButton::DpadDown}), 1, ""},
      {"A and the right trigger hold one key",
       [] {
         PadReading r = Buttons({PadButton::A});
         r.rightTrigger = 32767;
         return r;
       }(),
       1, "+30"},
  };
  for (const Case& c : cases) {
    PadKeys p(c.player);
    out.expectedPlayer = c.player;
    p.Update(c.reading, PadMode::Race, BINDINGS, 0, out);
    EXPECT_EQ(out.Take(), c.keys) << c.what;
    p.Update(PadReading{}, PadMode::Race, BINDINGS, 0, out);
    EXPECT_EQ(out.Take(), std::string(c.keys).empty() ? "" : "-" + std::string(c.keys).substr(1)) << c.what;
  }
}

TEST_F(PadKeysTest, OnTheScreensTheButtonsAreTheMenuKeys) {
  const std::pair<PadButton, const char*> cases[] = {
      {PadButton::DpadUp, "+72"}, {PadButton::DpadDown, "+80"}, {PadButton::A, "+28"},
      {PadButton::B, "+1"},       {PadButton::Back, "+1"},      {PadButton::Start, "+57"},
      {PadButton::X, "+60"},      {PadButton::Y, "+35"},        {PadButton::DpadLeft, ""},
  };
  for (auto [button, keys] : cases) {
    Step(PadReading{}, PadMode::Screens);
    EXPECT_EQ(Step(Buttons({button}), PadMode::Screens), keys) << static_cast<int>(button);
    Step(PadReading{}, PadMode::Screens);
  }
  // The stick and the triggers have no use there.
  PadReading r;
  r.stickX = -32768;
  r.leftTrigger = r.rightTrigger = 32767;
  EXPECT_EQ(Step(r, PadMode::Screens), "");
}

TEST_F(PadKeysTest, ARaceStartingTurnsAHeldButtonIntoItsAction) {
  Step(PadReading{}, PadMode::Screens);
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens), "+28");
  // Held through the countdown, accelerate is down at "GO!".
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Race), "-28 +30");
  EXPECT_EQ(Step(PadReading{}, PadMode::Race), "-30");
}

TEST_F(PadKeysTest, AButtonHeldOverTheFinishCountsOnTheScreensOnlyOnceLetGo) {
  EXPECT_EQ(Step(Buttons({PadButton::B, PadButton::A}), PadMode::Race), "+30 +44");
  // The brake does not become Esc, nor accelerate Enter, on the results.
  EXPECT_EQ(Step(Buttons({PadButton::B, PadButton::A}), PadMode::Screens), "-30 -44");
  EXPECT_EQ(Step(Buttons({PadButton::B}), PadMode::Screens), "");
  EXPECT_EQ(Step(Buttons({PadButton::B, PadButton::A}), PadMode::Screens), "+28");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens), "");
  EXPECT_EQ(Step(Buttons({PadButton::A, PadButton::B}), PadMode::Screens), "+1");
}

TEST_F(PadKeysTest, OffLetsGoOfEverythingAndTheScreensWaitForALetGo) {
  Step(PadReading{}, PadMode::Screens);
  EXPECT_EQ(Step(Buttons({PadButton::Start}), PadMode::Screens), "+57");
  // The window is in the background.
  EXPECT_EQ(Step(Buttons({PadButton::Start}), PadMode::Off), "-57");
  EXPECT_EQ(Step(Buttons({PadButton::Start, PadButton::A}), PadMode::Off), "");
  EXPECT_EQ(Step(Buttons({PadButton::Start, PadButton::A}), PadMode::Screens), "");
  EXPECT_EQ(Step(PadReading{}, PadMode::Screens), "");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens), "+28");
  // Back in a race from the background, a held accelerate goes on at once.
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Race), "-28 +30");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Off), "-30");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Race), "+30");
}

TEST_F(PadKeysTest, ARebindingMovesAHeldControlToTheNewKey) {
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Race), "+30");
  g_keys[1][static_cast<int>(PadAction::Accelerate)] = 17;  // W
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Race), "-30 +17");
  // Two controls on one key: it stays down while either holds it.
  g_keys[1][static_cast<int>(PadAction::Brake)] = 17;
  EXPECT_EQ(Step(Buttons({PadButton::A, PadButton::B}), PadMode::Race), "");
  EXPECT_EQ(Step(Buttons({PadButton::B}), PadMode::Race), "");
  EXPECT_EQ(Step(PadReading{}, PadMode::Race), "-17");
  // An action bound to nothing holds nothing; the high byte of a binding is not the key's.
  g_keys[1][static_cast<int>(PadAction::Reverse)] = 0;
  EXPECT_EQ(Step(Buttons({PadButton::X}), PadMode::Race), "");
}

TEST_F(PadKeysTest, StickAndTriggersPressPastAThresholdAndLetGoBelowALowerOne) {
  struct Case {
    int value;
    bool held;
  };
  // Rising and falling through the band between the two figures.
  const Case stick[] = {{5000, false},
                        {STICK_PRESS - 1, false},
                        {STICK_PRESS, true},
                        {STICK_LET_GO, true},
                        {STICK_LET_GO - 1, false},
                        {STICK_LET_GO + 100, false},
                        {32767, true},
                        {0, false}};
  for (const Case& c : stick) {
    PadReading r;
    r.stickX = static_cast<int16_t>(-c.value);
    pad.Update(r, PadMode::Race, BINDINGS, 0, out);
    EXPECT_EQ(pad.Holds(31), c.held) << "stick left at " << c.value;
    r.stickX = static_cast<int16_t>(c.value);
    PadKeys other(1);
    other.Update(r, PadMode::Race, BINDINGS, 0, out);
    EXPECT_EQ(other.Holds(33), c.value >= STICK_PRESS) << "stick right at " << c.value;
  }
  const Case trigger[] = {
      {TRIGGER_PRESS - 1, false}, {TRIGGER_PRESS, true}, {TRIGGER_LET_GO, true}, {TRIGGER_LET_GO - 1, false}};
  for (const Case& c : trigger) {
    PadReading r;
    r.rightTrigger = static_cast<int16_t>(c.value);
    pad.Update(r, PadMode::Race, BINDINGS, 0, out);
    EXPECT_EQ(pad.Holds(30), c.held) << "right trigger at " << c.value;
  }
  out.Take();
}

TEST_F(PadKeysTest, TheDpadArrowsRepeatOnTheScreensAsTheKeyboardDoes) {
  const PadReading down = Buttons({PadButton::DpadDown});
  Step(PadReading{}, PadMode::Screens);
  EXPECT_EQ(Step(down, PadMode::Screens, 1000), "+80");
  EXPECT_EQ(Step(down, PadMode::Screens, 1000 + REPEAT_DELAY - 1), "");
  EXPECT_EQ(Step(down, PadMode::Screens, 1000 + REPEAT_DELAY), "+80");
  EXPECT_EQ(Step(down, PadMode::Screens, 1000 + REPEAT_DELAY + REPEAT_INTERVAL - 1), "");
  EXPECT_EQ(Step(down, PadMode::Screens, 1000 + REPEAT_DELAY + REPEAT_INTERVAL), "+80");
  // After a long stop one repeat, not a burst of them.
  const PitTime later = 1000 + REPEAT_DELAY + 50 * REPEAT_INTERVAL;
  EXPECT_EQ(Step(down, PadMode::Screens, later), "+80");
  EXPECT_EQ(Step(down, PadMode::Screens, later + 1), "");
  EXPECT_EQ(Step(down, PadMode::Screens, later + REPEAT_INTERVAL), "+80");
  // Enter does not repeat; nor does anything in a race.
  Step(PadReading{}, PadMode::Screens);
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens, 0), "+28");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens, 10 * REPEAT_DELAY), "");
  EXPECT_EQ(Step(Buttons({PadButton::DpadLeft}), PadMode::Race, 0), "-28 +31");
  EXPECT_EQ(Step(Buttons({PadButton::DpadLeft}), PadMode::Race, 10 * REPEAT_DELAY), "");
}

// In a demo race every control is a key press (Space), which ends it; a
// control already held when the demo starts counts once it is let go.
TEST_F(PadKeysTest, InADemoEveryControlPressesSpace) {
  PadReading stick, trigger;
  stick.stickX = -20000;
  trigger.leftTrigger = 30000;
  std::vector<PadReading> readings = {stick, trigger};
  for (int b = 0; b < static_cast<int>(PadButton::Count); ++b)
    readings.push_back(Buttons({static_cast<PadButton>(b)}));
  for (const PadReading& r : readings) {
    Step(PadReading{}, PadMode::Demo);
    EXPECT_EQ(Step(r, PadMode::Demo), "+57") << r.buttons;
    EXPECT_EQ(Step(r, PadMode::Screens), "-57") << r.buttons;
    Step(PadReading{}, PadMode::Screens);
  }
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens), "+28");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Demo), "-28");
  EXPECT_EQ(Step(Buttons({PadButton::A, PadButton::B}), PadMode::Demo), "+57");
}

TEST_F(PadKeysTest, ReleaseAllLetsGoOfEveryKeyHeld) {
  Step(Buttons({PadButton::A, PadButton::DpadLeft, PadButton::Back}), PadMode::Race);
  pad.ReleaseAll(out);
  EXPECT_EQ(out.Take(), "-1 -30 -31");
  pad.ReleaseAll(out);
  EXPECT_EQ(out.Take(), "");
}

// A name with the pad: up and down step through the letters (the one shown
// is typed, and goes again with a backspace when another takes its place),
// A takes it, B takes back, Start ends the line; a button held when the
// name entry began counts only once let go.
TEST_F(PadKeysTest, TypingANameStepsThroughTheLetters) {
  Step(PadReading{}, PadMode::Screens);
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Screens), "+28");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Typing), "-28");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing), "'A'");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing), "+14 -14 'B'");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  EXPECT_EQ(Step(Buttons({PadButton::DpadDown}), PadMode::Typing), "+14 -14 'A'");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  // Down from A goes round to the last character.
  EXPECT_EQ(Step(Buttons({PadButton::DpadDown}), PadMode::Typing), "+14 -14 '.'");
  EXPECT_EQ(Step(Buttons({PadButton::A}), PadMode::Typing), "");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  // Taken: the next letter is a new one, beginning at A.
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing, 1000), "'A'");
  // Held, it steps on after the repeat delay, then at the repeat rate.
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing, 1000 + REPEAT_DELAY - 1), "");
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing, 1000 + REPEAT_DELAY), "+14 -14 'B'");
  EXPECT_EQ(Step(Buttons({PadButton::DpadUp}), PadMode::Typing, 1000 + REPEAT_DELAY + REPEAT_INTERVAL),
            "+14 -14 'C'");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  // B takes the letter shown back, then the one before it.
  EXPECT_EQ(Step(Buttons({PadButton::B}), PadMode::Typing), "+14 -14");
  EXPECT_EQ(Step(PadReading{}, PadMode::Typing), "");
  EXPECT_EQ(Step(Buttons({PadButton::B}), PadMode::Typing), "+14 -14");
  EXPECT_EQ(Step(Buttons({PadButton::B, PadButton::Start}), PadMode::Typing), "+28 -28");
  // Back on the screens, the held B and Start wait for a let-go.
  EXPECT_EQ(Step(Buttons({PadButton::B, PadButton::Start}), PadMode::Screens), "");
}

TEST(PadMode, FollowsTheGameAndTheWindow) {
  PadBindings none;
  EXPECT_EQ(PadModeNow(none, true, true), PadMode::Screens);
  g_racing = true;
  EXPECT_EQ(PadModeNow(BINDINGS, true, true), PadMode::Race);
  EXPECT_EQ(PadModeNow(BINDINGS, false, true), PadMode::Typing);
  EXPECT_EQ(PadModeNow(BINDINGS, false, false), PadMode::Off);
  // The game reads no keys and types nothing: starting, or ending.
  g_typing = false;
  EXPECT_EQ(PadModeNow(BINDINGS, false, true), PadMode::Off);
  g_typing = true;
  EXPECT_EQ(PadModeNow(BINDINGS, true, false), PadMode::Off);
  g_racing = false;
  EXPECT_EQ(PadModeNow(BINDINGS, true, true), PadMode::Screens);
  g_demo = g_racing = true;
  EXPECT_EQ(PadModeNow(BINDINGS, true, true), PadMode::Demo);
  EXPECT_EQ(PadModeNow(BINDINGS, true, false), PadMode::Off);
  g_demo = g_racing = false;
}

}  // namespace
}  // namespace zelk::platform
