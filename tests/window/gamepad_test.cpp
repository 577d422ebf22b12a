// Two virtual pads at the game's key table: each drives its own car through
// that player's bindings, works the screens, lets go when pulled out, and
// shares keys with the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "pad_machine.h"
#include "platform/faces/keys.h"
#include "race/car.h"
#include "race/pad_bindings.h"
#include "race/race_loop.h"

namespace zelk::testing {
namespace {

// Runs a headless machine and compares the keys its pads press with the key table as a string of
// codes. A test changes a virtual pad's state, lets frames pass, and reads the table through Down,
// because the machine reads its pads only just before a retrace. SetUp leaves racing off, so a
// test that wants driving keys switches it on itself. The last test stands outside the fixture and
// works on SdlPads directly, restarting SDL between its rounds.
class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<PadMachine>();
    platform::SetMachine(machine_.get());
    dev::InstallKeyboard();
    race::SetDefaultKeys();
    race::RegisterPadBindings();
    platform::TheKeys().SetRacing(false);
  }
  // The pads go before the machine and before SDL_Quit, because their destructors still close a
  // joystick and give back the joystick subsystem.
  void TearDown() override {
    platform::TheKeys().SetRacing(false);
    one.reset();
    two.reset();
    platform::SetMachine(nullptr);
    machine_.reset();
    SDL_Quit();
  }
  // The frame between the two lets the machine meet the first pad alone, so which pad becomes
  // player 1 does not hang on the order of two arrivals in one frame.
  void Plug() {
    one = std::make_unique<VirtualPad>();
    Frames(1);
    two = std::make_unique<VirtualPad>();
    Frames(1);
  }
  // Counts the machine's own frames rather than calls to Idle, so it holds however many calls a
  // frame takes. A pad change made before Frames(1) is read within that frame.
  void Frames(int n) {
    const uint64_t until = machine_->Frame() + static_cast<uint64_t>(n);
    while (machine_->Frame() < until) machine_->Idle("GamepadTest");
  }
  // The keys down in the table, as "29 30".
  static std::string Down() {
    // Codes come out in ascending order whatever the order of pressing, so the expected strings
    // must be sorted by number too.
    std::string keys;
    for (int k = 0; k < 128; ++k) {
      if (dev::KeyDown[k] == 1) keys += (keys.empty() ? "" : " ") + std::to_string(k);
    }
    return keys;
  }
  PadMachine& Machine() { return *machine_; }

  std::unique_ptr<PadMachine> machine_;
  // Null until Plug is called.
  std::unique_ptr<VirtualPad> one, two;
};

TEST_F(GamepadTest, TheFirstPadDrivesCarOneAndTheSecondCarTwo) {
  Plug();
  EXPECT_EQ(Machine().Pads().PadOf(1), one->Id());
  EXPECT_EQ(Machine().Pads().PadOf(2), two->Id());
  platform::TheKeys().SetRacing(true);
  struct Case {
    int pad;
    SDL_GameControllerButton button;  // or an axis, when axis >= 0
    int axis;
    int value;
    const char* keys;
  };
  // An axis of -1 marks a button case. Start expects an empty string: during a race it presses no
  // key.
  const Case cases[] = {
      {1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, "31"},                                  // S
      {1, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, 32767, "33"},         // F
      {1, SDL_CONTROLLER_BUTTON_A, -1, 0, "30"},                                          // A
      {1, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, "44"},   // Z
      {1, SDL_CONTROLLER_BUTTON_X, -1, 0, "45"},                                          // X
      {2, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, -32768, "75"},        // left arrow
      {2, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, "77"},                                 // right arrow
      {2, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, "29"},  // Ctrl
      {2, SDL_CONTROLLER_BUTTON_B, -1, 0, "56"},                                          // Alt
      {2, SDL_CONTROLLER_BUTTON_X, -1, 0, "80"},                                          // down arrow
      {2, SDL_CONTROLLER_BUTTON_START, -1, 0, ""},
  };
  for (const Case& c : cases) {
    VirtualPad& pad = c.pad == 1 ? *one : *two;
    // Axes are labelled from 100 up to keep them apart from buttons: the left trigger, axis 4,
    // shows as control 104, while button A shows as 0.
    const std::string what =
        "pad " + std::to_string(c.pad) + " control " + std::to_string(c.axis >= 0 ? 100 + c.axis : c.button);
    if (c.axis >= 0) {
      pad.Axis(static_cast<SDL_GameControllerAxis>(c.axis), c.value);
    } else {
      pad.Button(c.button, true);
    }
    Frames(1);
    EXPECT_EQ(Down(), c.keys) << what;
    // Each control is let go and the table seen empty before the next case, so a key that stuck is
    // reported against the control that caused it.
    if (c.axis >= 0) {
      pad.Axis(static_cast<SDL_GameControllerAxis>(c.axis), 0);
    } else {
      pad.Button(c.button, false);
    }
    Frames(1);
    EXPECT_EQ(Down(), "") << what;
  }
}

TEST_F(GamepadTest, BothPadsAtOnceEachHoldOnlyTheirOwnCarsKeys) {
  Plug();
  platform::TheKeys().SetRacing(true);
  one->Button(SDL_CONTROLLER_BUTTON_A, true);
  one->Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  two->Button(SDL_CONTROLLER_BUTTON_A, true);
  // Short of the stick's end at -32768, yet enough to count as a full left turn, key 75.
  two->Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  two->Button(SDL_CONTROLLER_BUTTON_X, true);
  Frames(1);
  // Six keys at once, which many keyboards cannot report.
  EXPECT_EQ(Down(), "29 30 33 75 80");
}

TEST_F(GamepadTest, RebindingAKeyMovesThePadsActionWithIt) {
  Plug();
  platform::TheKeys().SetRacing(true);
  two->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frames(1);
  EXPECT_EQ(Down(), "29");
  // The button stays down while its binding changes. The next frame must release 29 and press 17,
  // or the old key would be stuck with nothing left to release it.
  core::gameSettings.keys[2].accelerate = 17;  // W
  Frames(1);
  EXPECT_EQ(Down(), "17");
  two->Button(SDL_CONTROLLER_BUTTON_A, false);
  // Button A and the right trigger both mean accelerate. One is let go and the other pulled before
  // the same frame, and 17 must still be down afterwards.
  two->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Frames(2);
  EXPECT_EQ(Down(), "17");
  two->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  Frames(1);
  EXPECT_EQ(Down(), "");
}

TEST_F(GamepadTest, OnTheScreensThePadIsTheMenuKeys) {
  Plug();
  const std::pair<SDL_GameControllerButton, const char*> cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "72"}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "80"},
      {SDL_CONTROLLER_BUTTON_A, "28"},       {SDL_CONTROLLER_BUTTON_B, "1"},
      {SDL_CONTROLLER_BUTTON_BACK, "1"},     {SDL_CONTROLLER_BUTTON_START, "57"},
      {SDL_CONTROLLER_BUTTON_X, "60"},       {SDL_CONTROLLER_BUTTON_Y, "35"},
  };
  for (auto [button, keys] : cases) {
    // Off the race both pads press the same keys, unlike the driving keys, which differ by player.
    for (VirtualPad* pad : {one.get(), two.get()}) {
      pad->Button(button, true);
      Frames(1);
      EXPECT_EQ(Down(), keys) << button;
      pad->Button(button, false);
      Frames(1);
      EXPECT_EQ(Down(), "") << button;
    }
  }
}

TEST_F(GamepadTest, ATapBetweenTwoFramesStillPresses) {
  Plug();
  one->Button(SDL_CONTROLLER_BUTTON_START, true);
  // A virtual button's state reaches SDL only when it updates its joysticks. Without this call the
  // release would overwrite the press and no tap would ever be seen.
  SDL_PumpEvents();  // SDL sees the press ...
  one->Button(SDL_CONTROLLER_BUTTON_START, false);
  dev::ClearKeys();
  Frames(1);  // ... and the release before the machine reads the pad
  EXPECT_TRUE(dev::TakeKeyPress());
  EXPECT_EQ(dev::lastKeyPressed, dev::KEY_SPACE);
  // The release may come a frame after the press, so the table is checked only now.
  Frames(1);
  EXPECT_EQ(Down(), "");
}

TEST_F(GamepadTest, APadPulledOutMidRaceLetsGoOfEverything) {
  Plug();
  platform::TheKeys().SetRacing(true);
  one->Button(SDL_CONTROLLER_BUTTON_A, true);
  one->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  one->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  two->Button(SDL_CONTROLLER_BUTTON_A, true);
  Machine().Keyboard(dev::KEY_S);  // player 1 holds turn left on the keyboard as well
  Frames(1);
  EXPECT_EQ(Down(), "29 30 31 44");
  // Pad 1 was holding 30, 31 and 44. Only 30 and 44 may go up, since the keyboard still holds 31.
  one->Unplug();
  Frames(1);
  EXPECT_EQ(Machine().Pads().PadOf(1), -1);
  EXPECT_EQ(Down(), "29 31");  // the keyboard's key and the other pad's stay
  Machine().Keyboard(dev::KEY_S | 0x80);
  Frames(1);
  EXPECT_EQ(Down(), "29");
}

TEST_F(GamepadTest, AThirdPadWaitsForAFreePlayer) {
  Plug();
  VirtualPad three;
  Frames(1);
  EXPECT_EQ(Machine().Pads().PadOf(1), one->Id());
  EXPECT_EQ(Machine().Pads().PadOf(2), two->Id());
  platform::TheKeys().SetRacing(true);
  three.Button(SDL_CONTROLLER_BUTTON_A, true);
  Frames(1);
  EXPECT_EQ(Down(), "");
  one->Unplug();
  // Button A has been down since before the third pad had a player, and it counts as soon as the
  // pad takes over player 1, with no new press.
  Frames(2);
  EXPECT_EQ(Machine().Pads().PadOf(1), three.Id());
  EXPECT_EQ(Machine().Pads().PadOf(2), two->Id());
  EXPECT_EQ(Down(), "30");
  three.Unplug();
  Frames(1);
}

TEST_F(GamepadTest, KeyboardAndPadHoldingOneKeyKeepItDownUntilBothLetGo) {
  Plug();
  platform::TheKeys().SetRacing(true);
  Machine().Keyboard(dev::KEY_A);
  one->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frames(1);
  Machine().Keyboard(dev::KEY_A | 0x80);
  Frames(1);
  EXPECT_EQ(Down(), "30");
  Machine().Keyboard(dev::KEY_A);
  one->Button(SDL_CONTROLLER_BUTTON_A, false);
  Frames(1);
  EXPECT_EQ(Down(), "30");
  // No frame runs before the check: a keyboard release must show in the table at once, while a
  // pad's waits for the next frame.
  Machine().Keyboard(dev::KEY_A | 0x80);
  EXPECT_EQ(Down(), "");
}

TEST_F(GamepadTest, AButtonHeldIntoTheNameEntryTypesNothing) {
  Plug();
  one->Button(SDL_CONTROLLER_BUTTON_START, true);
  Frames(1);
  EXPECT_EQ(Down(), "57");
  dev::RemoveKeyboard();  // a name is typed from here
  one->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frames(3);
  uint8_t typed = 0;
  EXPECT_FALSE(Machine().TakeTypedChar(typed)) << "the pad's A typed " << int(typed);
  dev::InstallKeyboard();
  Frames(1);
  // Held through the name entry, they count again only once let go.
  EXPECT_EQ(Down(), "");
  one->Button(SDL_CONTROLLER_BUTTON_A, false);
  // The release needs a frame of its own, or the new press would hide it. Start is still held from
  // the beginning, so the table must show 28 alone and not 57 as well.
  Frames(1);
  one->Button(SDL_CONTROLLER_BUTTON_A, true);
  Frames(1);
  EXPECT_EQ(Down(), "28");
}

// A joystick SDL has no mapping for: named with the file a mapping goes in
// and its GUID, and driving once that GUID has a line in the player's
// gamecontrollerdb.txt or in $SDL_GAMECONTROLLERCONFIG.
TEST(PadMappings, AnUnknownJoystickIsNamedAndTakesAMapping) {
  TempDir dir;
  const std::string file = (dir.Path() / "gamecontrollerdb.txt").string();
  auto plugUnknown = [] {
    // Two axes and four buttons of unknown type, so SDL makes no mapping for it by itself, as it
    // does for the game controller type VirtualPad uses.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
  };
  std::string guid;
  {
    platform::SdlPads pads(false);
    ASSERT_TRUE(pads.Open(file));
    plugUnknown();
    pads.Pump();
    EXPECT_EQ(pads.PadOf(1), -1);
    ASSERT_EQ(pads.UnknownPads().size(), 1u);
    const std::string& line = pads.UnknownPads()[0];
    EXPECT_NE(line.find("\"Virtual Joystick\" is not a gamepad SDL knows: add a line for it to " + file),
              std::string::npos)
        << line;
    const size_t at = line.find("(GUID ");
    ASSERT_NE(at, std::string::npos) << line;
    // The marker "(GUID " is 6 characters long, and a GUID is written as 32 hex digits.
    guid = line.substr(at + 6, 32);
    pads.Close();
    // SDL is shut down completely so that the next Open starts afresh. SDL reads the environment's
    // mappings when its game controller part starts, which is also why the variable is set before
    // Open below.
    SDL_Quit();
  }
  // Ends in a comma so that the file's platform field can be appended directly.
  const std::string mapping = guid + ",Test Pad,a:b0,b:b1,start:b2,back:b3,leftx:a0,lefty:a1,";
  for (const bool fromEnvironment : {false, true}) {
    SCOPED_TRACE(fromEnvironment ? "SDL_GAMECONTROLLERCONFIG" : "gamecontrollerdb.txt");
    if (fromEnvironment) {
      // The file from the first round must go, or it would supply the mapping and the environment
      // would prove nothing.
      std::filesystem::remove(file);
      setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
    } else {
      // The file's lines name their platform, as SDL's own database does.
      std::ofstream(file) << "# my pads\n" << mapping << "platform:Linux,\n";
    }
    platform::SdlPads pads(false);
    ASSERT_TRUE(pads.Open(file));
    plugUnknown();
    pads.Pump();
    // The message is evaluated only when the check fails, so the index is never applied to an
    // empty list.
    EXPECT_TRUE(pads.UnknownPads().empty()) << pads.UnknownPads()[0];
    EXPECT_NE(pads.PadOf(1), -1);
    pads.Close();
    SDL_Quit();
    // The variable belongs to the whole process and would otherwise reach tests that run later.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
  }
}

}  // namespace
}  // namespace zelk::testing
