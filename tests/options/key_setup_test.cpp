/*
 * Feeds scripted key presses to the key setup screen, then checks the key codes it stored and the
 * pixels it drew. A test of a whole screen gives Start its script and the frame to capture, runs
 * the screen until it returns, and then reads Keys and Captured. Expected pictures are drawn
 * afterwards into the same screen memory, on a fresh copy of the background.
 */
#include "screens/key_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "screens/options_menu.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

using testing::MenuTest;
using testing::Screen;

using KeySetupTest = MenuTest;

// Codes in the order left, right, accelerate, brake, reverse. Both lists must match what
// MenuTest::SetUp stores, since tests that never call SetKeys compare against them.
const std::vector<uint16_t> PLAYER1_KEYS = {31, 33, 30, 44, 45};
const std::vector<uint16_t> PLAYER2_KEYS = {75, 77, 29, 56, 80};

// Keys are kept one at a time: in the second case Q and W (16, 17) replace left and right, while
// 30, 44 and 45 stay.
TEST_F(KeySetupTest, EscKeepsTheKeysAlreadyTaken) {
  const struct {
    const char* input;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"2 down ESC\n3 up ESC\n", PLAYER1_KEYS},
      {"2 down Q\n3 up Q\n4 down W\n5 up W\n6 down ESC\n7 up ESC\n", {16, 17, 30, 44, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Each case starts from the same keys, whatever the one before it stored.
    SetKeys(1, PLAYER1_KEYS);
    Start(c.input, 1);
    SetupKeys(1);
    EXPECT_EQ(Keys(1), c.keys);
    EXPECT_EQ(Keys(2), PLAYER2_KEYS);
  }
}

TEST_F(KeySetupTest, FiveKeysEndTheSetupOfPlayerTwo) {
  Start(
      "2 down I\n3 up I\n4 down P\n5 up P\n6 down CTRL\n7 up CTRL\n8 down UP\n9 up UP\n10 down B\n11 up B\n",
      1);
  SetupKeys(2);
  // CTRL (29) was already this player's accelerate key and is accepted again.
  EXPECT_EQ(Keys(2), (std::vector<uint16_t>{23, 25, 29, 72, 48}));
  EXPECT_EQ(Keys(1), PLAYER1_KEYS);
  EXPECT_EQ(Machine().Frame(), 10u);  // returned on the fifth key, no Esc needed
}

TEST_F(KeySetupTest, DrawsTheActionsAndTheirKeys) {
  // Frame 2 comes before the Esc of frame 3, so the capture shows all five rows with their
  // starting keys.
  Start("3 down ESC\n4 up ESC\n", 2);
  SetupKeys(2);
  ASSERT_FALSE(Captured().empty());
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  text::DrawText(80, 45, 250, "SETUP KEYS : PLAYER");
  text::DrawText(221, 45, 250, "2");
  text::DrawText(75, 49, 250, "------------------------");
  text::DrawText(77, 49, 250, "------------------------");
  const char* labels[5] = {"TURN LEFT  :", "TURN RIGHT :", "ACCELERATE :", "BRAKE      :", "REVERSE    :"};
  const char* names[5] = {"LEFT ARROW", "RIGHT ARROW", "CTRL KEY", "ALT KEY", "DOWN ARROW"};
  for (int r = 0; r < 5; ++r) {
    text::DrawText(20, 60 + 15 * r, 255, labels[r]);
    text::DrawText(140, 60 + 15 * r, 251, names[r]);
  }
  text::DrawText(111, 190, 252, "ESC TO QUIT!!!");
  EXPECT_TRUE(Captured() == CurrentScreen());
}

TEST_F(KeySetupTest, AnUnbindableKeyBlanksTheRowAndIsIgnored) {
  // Frame 5 lies between the release of Space and the press of Enter, so the capture shows what
  // Space alone did.
  Start("2 down SPACE\n3 up SPACE\n6 down ENTER\n7 up ENTER\n10 down K\n11 up K\n12 down ESC\n13 up ESC\n",
        5);
  SetupKeys(1);
  // Stops the test here if nothing was captured, because the pixel helpers below index into the
  // capture.
  ASSERT_FALSE(Captured().empty());
  // Row 1 shows no name any more, row 2 still has its own.
  EXPECT_TRUE(SameArea(Captured(), BackgroundScreen(), 140, 60, 120, 8));
  EXPECT_GT(CountColour(Captured(), 251, 140, 75, 120, 8), 0);
  // Space and Enter changed nothing; K went to row 1, still waiting there.
  EXPECT_EQ(Keys(1), (std::vector<uint16_t>{37, 33, 30, 44, 45}));
}

TEST_F(KeySetupTest, ThirtyTwoKeysHaveNames) {
  Start("", 1);
  int named = 0;
  for (int code = 0; code < 256; ++code) {
    // Without a fresh background, the name drawn for an earlier code would make a nameless code
    // look drawn.
    std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
    const bool drawn = DrawKeyName(100, static_cast<uint8_t>(code));
    named += drawn;
    EXPECT_EQ(drawn, CurrentScreen() != BackgroundScreen()) << code;
  }
  EXPECT_EQ(named, 32);
  for (uint8_t code : {1, 2, 11, 14, 15, 28, 42, 57, 59, 74, 78}) {
    EXPECT_FALSE(DrawKeyName(100, code)) << int(code);
  }
  const struct {
    uint8_t code;
    const char* name;
  } spots[] = {{29, "CTRL KEY"}, {56, "ALT KEY"}, {72, "UP ARROW"},
               {16, "Q KEY"},    {44, "Z KEY"},   {48, "B KEY"}};
  for (const auto& s : spots) {
    std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
    DrawKeyName(100, s.code);
    const Screen drawn = CurrentScreen();
    std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
    text::DrawText(140, 100, 251, s.name);
    EXPECT_TRUE(drawn == CurrentScreen()) << s.name;
  }
}

TEST_F(KeySetupTest, ReachedFromTheOptionsMenu) {
  // Down to "SETUP KEYS : PLAYER2", Enter, one key, Esc; then Esc again.
  std::string input;
  int frame = 2;
  // Six presses at frames 2 to 12 move the cursor from the line at y 60 to the one at 60 + 6 * 15
  // = 150.
  for (int i = 0; i < 6; ++i, frame += 2) {
    input += std::to_string(frame) + " down DOWN\n" + std::to_string(frame + 1) + " up DOWN\n";
  }
  // Esc at 28 closes the key setup and Esc at 40 the menu, so the capture at 35 falls between
  // them.
  input += "20 down ENTER\n21 up ENTER\n24 down J\n25 up J\n28 down ESC\n29 up ESC\n40 down ESC\n41 up ESC\n";
  Start(input, 35);
  OptionsMenu();
  EXPECT_EQ(Keys(2), (std::vector<uint16_t>{36, 77, 29, 56, 80}));
  EXPECT_EQ(Keys(1), PLAYER1_KEYS);
  // Back on the options screen after the key setup: the menu again, none of
  // the key setup's texts.
  ASSERT_FALSE(Captured().empty());
  EXPECT_GT(CountColour(Captured(), 250, 110, 45, 100, 12), 0);
  // The check above could also pass on the key setup's heading, which uses colour 250 at the same
  // height; key names are drawn in 251, so none may remain.
  EXPECT_EQ(CountColour(Captured(), 251, 0, 0, 320, 200), 0);
  EXPECT_EQ(CurrentScreen(), BackgroundScreen());
}

}  // namespace
}  // namespace zelk::screens
