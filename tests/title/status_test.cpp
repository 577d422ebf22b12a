/*
 * Checks how status messages and the scroller take turns on the bottom strip, with
 * core::statusCountdown deciding what a title pass does. Above 0 a pass only counts down and the
 * message stays; at 0 it wipes the strip and sets -1; at -1 it moves the scroller. ShowStatus sets
 * the count to 100 from any of these states.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/scroller_text.h"
#include "text/draw_text.h"
#include "title_fixture.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

class StatusTest : public testing::TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    shell::BuildScroller();
    // Replaces the 0 left by PreparePicture, so the first pass scrolls at once instead of wiping
    // the strip.
    core::statusCountdown = -1;
    shell::scrollerPosition = 400;
  }
  std::vector<uint8_t> Message(const std::string& text, int x, uint8_t colour) {
    return Rendered([&] { text::DrawText(x, core::STATUS_Y, colour, text); });
  }
};

TEST_F(StatusTest, MessagesAreCentred) {
  struct Case {
    std::string text;
    int x;
  };
  // x is (320 - 7 * length) / 2, rounded down: 15 characters give 215 / 2 = 107, and no text gives
  // 160.
  const Case cases[] = {
      {"SOUND TURNED ON", 107}, {"ERROR! CAN'T FIND TRACKFILE", 65}, {std::string(45, 'X'), 2}, {"", 160}};
  for (const Case& c : cases) {
    PreparePicture();
    core::ShowStatus(c.text, 251);
    EXPECT_EQ(ScreenDiff(Shown(), Message(c.text, c.x, 251)), "") << c.text;
    EXPECT_EQ(core::statusCountdown, 100);
  }
}

TEST_F(StatusTest, AMessageLivesForAHundredPassesThenTheScrollerMovesOn) {
  shell::StepTitleAnimation();  // scrolling: P 400 -> 401
  EXPECT_EQ(shell::scrollerPosition, 401);
  core::ShowStatus("SOUND TURNED OFF", 252);
  const std::vector<uint8_t> shown = Shown();
  for (int pass = 1; pass <= 100; ++pass) {
    shell::StepTitleAnimation();
    ASSERT_EQ(Shown(), shown) << "pass " << pass;
    ASSERT_EQ(core::statusCountdown, 100 - pass);
  }
  EXPECT_EQ(shell::scrollerPosition, 401);
  shell::StepTitleAnimation();  // the 101st pass erases the message
  EXPECT_EQ(core::statusCountdown, -1);
  EXPECT_EQ(shell::scrollerPosition, 401);
  // Starts at row 192, because row 191 belongs to the scroller alone and a message does not clear
  // it.
  for (int i = 192 * 320; i < 200 * 320; ++i) ASSERT_EQ(gfx::Screen()[i], background_[i]) << i;
  shell::StepTitleAnimation();
  EXPECT_EQ(shell::scrollerPosition, 402);
}

TEST_F(StatusTest, ASecondMessageReplacesTheFirstAndStartsAgain) {
  core::ShowStatus("SOUND ALREADY TURNED OFF", 252);
  // This leaves 40 on the count. Had the second message not set it back to 100, the passes below
  // would wipe it.
  for (int pass = 0; pass < 60; ++pass) shell::StepTitleAnimation();
  core::ShowStatus("SOUND TURNED ON", 251);
  // The new message is shorter, so remains of the old one would show at both sides.
  EXPECT_EQ(ScreenDiff(Shown(), Message("SOUND TURNED ON", 107, 251)), "");
  for (int pass = 0; pass < 100; ++pass) shell::StepTitleAnimation();
  EXPECT_EQ(core::statusCountdown, 0);
  EXPECT_EQ(ScreenDiff(Shown(), Message("SOUND TURNED ON", 107, 251)), "");
}

TEST_F(StatusTest, TheFirstPassOfTheTitleOnlyRestoresTheStatusStrip) {
  core::statusCountdown = 0;
  shell::scrollerPosition = 0;
  shell::StepTitleAnimation();
  EXPECT_EQ(ScreenDiff(Shown(), background_), "");
  EXPECT_EQ(shell::scrollerPosition, 0);
  EXPECT_EQ(core::statusCountdown, -1);
  shell::StepTitleAnimation();
  EXPECT_EQ(shell::scrollerPosition, 1);
}

TEST_F(StatusTest, AMessageCoversTheScrollerStripButTheRestKeepsItsPicture) {
  // Moves the scroller from 400 to 500, with its text across the strip.
  for (int pass = 0; pass < 100; ++pass) shell::StepTitleAnimation();
  const std::vector<uint8_t> scrolled = Shown();
  core::ShowStatus("SOUND TURNED ON", 251);
  // Row 191 keeps the scroller's last picture; rows 192..199 are the status.
  for (int i = 191 * 320; i < 192 * 320; ++i) ASSERT_EQ(gfx::Screen()[i], scrolled[i]);
  // Rendered on the bare picture, so scroller pixels left between the letters would fail the
  // comparison.
  const std::vector<uint8_t> message = Message("SOUND TURNED ON", 107, 251);
  for (int i = 192 * 320; i < 200 * 320; ++i) ASSERT_EQ(gfx::Screen()[i], message[i]);
}

}  // namespace
}  // namespace zelk
