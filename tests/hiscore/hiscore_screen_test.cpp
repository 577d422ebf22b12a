#include "hiscore/hiscore_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore_test_support.h"
#include "platform/machine.h"
#include "gfx/buffers.h"
#include "core/settings.h"
#include "text/draw_text.h"

namespace zelk::hiscore {
namespace {

using Screen = std::vector<uint8_t>;

uint64_t g_captureFrame = 0;
Screen g_captured;

void CaptureAtFrame(uint64_t frame) {
  if (frame != g_captureFrame) return;
  const uint8_t* screen = platform::TheMachine().Screen();
  g_captured.assign(screen, screen + gfx::SCREEN_BYTES);
}

// A palette where the background is one dark blue and every text colour
// stands out, for looking at the screen as a picture.
void UploadViewingPalette() {
  uint8_t palette[768] = {};
  auto set = [&palette](int index, uint8_t r, uint8_t g, uint8_t b) {
    palette[3 * index] = r;
    palette[3 * index + 1] = g;
    palette[3 * index + 2] = b;
  };
  for (int i = 16; i <= 20; ++i) set(i, 4, 8, 24);
  set(100, 30, 0, 0);
  set(0xF0, 63, 50, 10);
  set(248, 63, 63, 20);
  set(249, 63, 63, 63);
  set(252, 63, 40, 0);
  set(255, 50, 50, 63);
  platform::TheMachine().UploadPalette(palette);
}

class HiscoreScreenTest : public zelk::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    core::gameSettings = core::GameSettings{};
    BindHiscoreFile("hiscore1.dat");
  }
  void TearDown() override {
    delete[] gfx::BackgroundBuffer;
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  // Boots with the input and dumps the frame `dumpFrame` as a picture when
  // ZELK_SCREEN_DUMPS names a folder. The background's bytes vary, its
  // colour does not; the screen above row 50 holds something else.
  void Start(const std::string& input, uint64_t captureFrame) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(input, "hiscore screen");
    if (const char* dumps = std::getenv("ZELK_SCREEN_DUMPS")) {
      config.dumpFrames = {captureFrame};
      config.dumpDir = dumps;
    }
    Boot(std::move(config));
    dev::InstallKeyboard();
    UploadViewingPalette();
    delete[] gfx::BackgroundBuffer;
    gfx::BackgroundBuffer = new uint8_t[gfx::TRACK_FILE_SIZE]();
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i)
      gfx::BackgroundBuffer[i] = static_cast<uint8_t>(16 + (i * 3 + i / 320) % 5);
    std::memset(gfx::Screen(), 100, gfx::SCREEN_BYTES);
    g_captureFrame = captureFrame;
    g_captured.clear();
    Machine().SetRetraceHook(&CaptureAtFrame);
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

    ASSERT_FALSE(g_captured.empty());
    EXPECT_TRUE(g_captured == Expected(c.times));
  }
}

TEST_F(HiscoreScreenTest, TheWipeRunsLeftToRightFourColumnsAFrame) {
  Start("3 down SPACE\n4 up SPACE\n", 4 + 40);
  EnsureHiscoreFile();
  ShowHiscores();
  ASSERT_FALSE(g_captured.empty());
  // 40 steps have ended when retrace 44 begins, and the 41st has copied.
  EXPECT_TRUE(RowsMatchBackground(g_captured, 0, 164));
  EXPECT_FALSE(RowsMatchBackground(g_captured, 164, 320));
}

TEST_F(HiscoreScreenTest, SpaceStillHeldPassesTheFirstWait) {
  Start("3 up SPACE\n", 1);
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
  ASSERT_FALSE(g_captured.empty());
  for (int y = 185; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t c = g_captured[y * 320 + x];
      ASSERT_TRUE(c != 248 && c != 249 && c != 255) << "an eleventh row at " << x << "," << y;
    }
  }
  for (int y = 65; y < 73; ++y) {
    for (int x = 272; x < 320; ++x) ASSERT_NE(g_captured[y * 320 + x], 249) << x << "," << y;
  }
}

TEST_F(HiscoreScreenTest, AMissingFileEndsTheProgram) {
  Start("", 1);
  int code = 0;
  try {
    ShowHiscores();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 2: hiscore1.dat: No such file or directory\n");
}

}  // namespace
}  // namespace zelk::hiscore
