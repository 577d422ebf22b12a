/*
 * Runs the help screen on a headless machine with scripted keys, then checks what it drew, what it
 * left behind and when it returned. BootWith has to come before HelpScreen, because it loads the
 * script, lays the picture and sets the retrace hook that copies the screen during the call. The
 * frame number afterwards tells which key event ended it.
 */
#include "screens/help_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "dev/keyboard.h"
#include "text/draw_text.h"
#include "title_fixture.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

// Filled by the retrace hook, which captures nothing. It is emptied at each boot, so a hook that
// never ran fails the size check.
std::vector<uint8_t> g_duringHelp;

class HelpScreenTest : public testing::TitleTest {
 protected:
  void BootWith(const char* script) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(script, "help");
    Boot(config);
    PreparePicture();
    dev::InstallKeyboard();
    g_duringHelp.clear();
    Machine().SetRetraceHook([](uint64_t frame) {
      // Frame 4 comes before Esc goes down at frame 6, so the help is still up.
      if (frame == 4) g_duringHelp.assign(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    });
  }
  void TearDown() override {
    dev::RemoveKeyboard();
    TitleTest::TearDown();
  }
};

TEST_F(HelpScreenTest, ShowsTheKeysUntilEscIsPressedAndReleased) {
  BootWith("6 down ESC\n30 up ESC\n");
  // Something on the title that the help screen wipes: the whole screen is
  // put back from the picture.
  text::DrawText(10, 192, 251, "OLD STATUS");
  screens::HelpScreen();
  EXPECT_EQ(Machine().Frame(), 30u);  // Esc held: leaves only on release
  EXPECT_EQ(dev::KeyDown[dev::KEY_ESC], 0);
  EXPECT_EQ(ScreenDiff(Shown(), background_), "");
  const std::vector<uint8_t> help = Rendered([] {
    text::DrawText(125, 45, 249, "HELP MENU!");
    text::DrawText(120, 49, 249, "-----------");
    text::DrawText(122, 49, 249, "-----------");
    text::DrawText(20, 60, 249, "+/-            SOUND ON/OFF");
    text::DrawText(20, 70, 249, "H              SHOW HISCORE");
    text::DrawText(20, 80, 249, "F1             THIS MENU");
    text::DrawText(20, 90, 249, "F2             OPTIONS MENU");
    text::DrawText(20, 100, 249, "ESC            QUIT");
    text::DrawText(76, 192, 252, "PRESS ESC TO CONTINUE...");
  });
  ASSERT_EQ(g_duringHelp.size(), help.size());
  EXPECT_EQ(ScreenDiff(g_duringHelp, help), "");
}

TEST_F(HelpScreenTest, OtherKeysDoNotLeave) {
  // F1 is never let go, so the screen must leave on the release of Esc even with another key down.
  BootWith("3 down SPACE\n4 up SPACE\n5 down F1\n8 down ESC\n9 up ESC\n");
  screens::HelpScreen();
  EXPECT_EQ(Machine().Frame(), 9u);
}

}  // namespace
}  // namespace zelk
