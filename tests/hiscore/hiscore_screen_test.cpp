/*
 * Runs ShowHiscores against scripted key presses and checks the picture it draws, the wipe that
 * clears it and the exit when no table exists. Start sets the key script and the one frame to
 * capture; ShowHiscores then runs to its end, so Captured() holds a moment during the run and
 * gfx::Screen() the final state. The expected picture is drawn separately with the text and copy
 * routines. Script and wipe are both timed in retraces.
 */
#include "hiscore/hiscore_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "hiscore_test_support.h"
#include "platform/machine/machine.h"
#include "screen_fixture.h"
#include "text/draw_text.h"

namespace zelk::hiscore {
namespace {

using zelk::testing::Screen;

class HiscoreScreenTest : public zelk::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    core::gameSettings = core::GameSettings{};
    BindHiscoreFile("hiscore1.dat");
  }
  // The table's colours stand out in dumps of the screen.
  void Start(const std::string& input, uint64_t captureFrame) {
    StartScreen(
        input, "hiscore screen", captureFrame,
        {{0xF0, 63, 50, 10}, {248, 63, 63, 20}, {249, 63, 63, 63}, {252, 63, 40, 0}, {255, 50, 50, 63}});
  }
  static bool RowsMatchBackground(const Screen& s, int fromX, int toX) {
    for (int y = 50; y < 200; ++y) {
      for (int x = fromX; x < toX; ++x) {
        if (s[y * 320 + x] != gfx::BackgroundBuffer[y * 320 + x]) return false;
      }
    }
    return true;
  }
  // Background below row 50 and the given texts on it.
  Screen Expected(const std::vector<std::string>& times) {
    // Draws on the live screen and so destroys what ShowHiscores left there: copy that first. The
    // names come from the working arrays, which must hold the same table.
    std::memset(gfx::Screen(), 100, gfx::SCREEN_BYTES);
    gfx::CopyRect(gfx::BackgroundBuffer, 0, 50, 0, 50, 320, 150);
    text::DrawText(130, 53, 0xF0, "HISCORES");
    for (size_t i = 0; i < times.size(); ++i) {
      const int y = 65 + 12 * static_cast<int>(i);
      text::DrawText(20, y, 249, hiscoreNames[i + 1]);
      text::DrawText(276, y, 248, times[i]);
      text::DrawText(1, y, 255, std::to_string(i + 1));
    }
    text::DrawText(60, 192, 252, "PRESS SPACE TO CONTINUE...");
    const uint8_t* screen = gfx::Screen();
    return Screen(screen, screen + gfx::SCREEN_BYTES);
  }
  zelk::testing::TempDir dir_;
};

TEST_F(HiscoreScreenTest, ShowsTheTableOfTheLapsAndWipesItAway) {
  const struct {
    int laps;
    std::vector<std::string> times;
  } cases[] = {
      {3, {"30.00", "31.00", "31.50", "32.00", "33.00", "33.50", "34.00", "34.50", "35.00", "36.50"}},
      {9, {"90.00", "93.00", "94.50", "96.00", "99.00", "100.50", "102.00", "103.50", "105.00", "109.50"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laps);
    Start("10 down SPACE\n12 up SPACE\n", 5);
    core::gameSettings.laps = static_cast<int16_t>(c.laps);
    BindHiscoreFile(HiscoreFileNameFor(c.laps));
    EnsureHiscoreFile();
    ASSERT_EQ(ReadHiscores(), 10);  // the names, for the expected screen
    showHiscoresAfterRace = true;
    ShowHiscores();

    // Space went up during retrace 12; the wipe ends with retrace 12 + 79.
    EXPECT_EQ(Machine().RetracesEnded(), 91u);
    EXPECT_FALSE(showHiscoresAfterRace);
    const Screen after(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    EXPECT_TRUE(RowsMatchBackground(after, 0, 320));
    for (int i = 0; i < 50 * 320; ++i) ASSERT_EQ(after[i], 100) << i;

    ASSERT_FALSE(Captured().empty());
    EXPECT_TRUE(Captured() == Expected(c.times));
  }
}

TEST_F(HiscoreScreenTest, TheWipeRunsLeftToRightFourColumnsAFrame) {
  // Each step copies four columns of background, and the first falls in the retrace of the
  // release, so the 80 steps for 320 columns end 79 retraces later. At frame 44, 41 steps have
  // copied 41 * 4 = 164 columns.
  Start("3 down SPACE\n4 up SPACE\n", 4 + 40);
  EnsureHiscoreFile();
  ShowHiscores();
  ASSERT_FALSE(Captured().empty());
  // 40 steps have ended when retrace 44 begins, and the 41st has copied.
  EXPECT_TRUE(RowsMatchBackground(Captured(), 0, 164));
  EXPECT_FALSE(RowsMatchBackground(Captured(), 164, 320));
}

TEST_F(HiscoreScreenTest, SpaceStillHeldPassesTheFirstWait) {
  Start("3 up SPACE\n", 1);
  // The key is already down and the script has no press, so the wait for one must pass at once.
  // The wipe still waits for the release at retrace 3.
  Machine().InjectKey(dev::KEY_SPACE);
  EnsureHiscoreFile();
  ShowHiscores();
  EXPECT_EQ(Machine().RetracesEnded(), 3u + 79u);
}

TEST_F(HiscoreScreenTest, AtMostTenRowsAndNamesStayClearOfTheTimes) {
  std::vector<double> times;
  for (int i = 0; i < 12; ++i) times.push_back(30.0 + i);
  HiscoreTable table = testing::NumberedTable(times);
  for (auto& e : table) e.name = std::string(60, 'W');
  testing::WriteTable("hiscore1.dat", table);
  Start("5 down SPACE\n6 up SPACE\n", 3);
  ShowHiscores();
  ASSERT_FALSE(Captured().empty());
  // An eleventh row would start at 65 + 12 * 10 = 185, so none of the three row colours may occur
  // from there down. The prompt at 192 has its own colour, 252.
  for (int y = 185; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t c = Captured()[y * 320 + x];
      ASSERT_TRUE(c != 248 && c != 249 && c != 255) << "an eleventh row at " << x << "," << y;
    }
  }
  // Times start at column 276 and the name colour may not reach 272, so at least four columns stay
  // between them.
  for (int y = 65; y < 73; ++y) {
    for (int x = 272; x < 320; ++x) ASSERT_NE(Captured()[y * 320 + x], 249) << x << "," << y;
  }
}

TEST_F(HiscoreScreenTest, AMissingFileEndsTheProgram) {
  Start("", 1);
  int code = 0;
  try {
    // Showing the table makes no defaults: the missing file ends in ENOENT, which is 2.
    ShowHiscores();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 2: hiscore1.dat: No such file or directory\n");
}

}  // namespace
}  // namespace zelk::hiscore
