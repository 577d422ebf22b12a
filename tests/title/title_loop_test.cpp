#include "shell/title_loop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "dev/timer.h"
#include "core/settings.h"
#include "text/draw_text.h"
#include "title_fixture.h"
#include "tone_bursts.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

std::vector<uint8_t> ReadDump(const std::filesystem::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.bin", frame);
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TitleLoopTest : public testing::TitleTest {
 protected:
  // Runs the title loop from its first pass with the picture on the screen.
  void RunTitle(const std::string& script, std::vector<uint64_t> dumpFrames = {}) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(script, "title");
    config.dumpFrames = std::move(dumpFrames);
    config.dumpDir = dir_.Path().string();
    Boot(config);
    Machine().KeepSamples(true);
    PreparePicture();
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5) % 64);
    gfx::SetPalette(palette);
    shell::BuildScroller();
    dev::InstallTimer(dev::TICK_RATE_HZ);
    dev::InstallKeyboard();
    shell::TitleLoop();
  }
  void TearDown() override {
    dev::RemoveKeyboard();
    dev::RemoveTimer();
    core::gameSettings = core::GameSettings{};
    TitleTest::TearDown();
  }
  // The screen with the scroller at position P, as the dump after that step
  // shows it.
  std::vector<uint8_t> ScrollerAt(int position) {
    return Rendered([&] {
      shell::scrollerPosition = static_cast<int16_t>(position);
      shell::StepScroller();
    });
  }

  testing::TempDir dir_;
};

TEST_F(TitleLoopTest, DumpedFramesShowTheScrollerWhereItBelongs) {
  // The first pass only clears the status strip; the scroller starts at
  // P = 0 in the second, so the frame shown after pass n has P = n - 2, and
  // the retrace after that pass is frame n + 1.
  const std::pair<int, int> shots[] = {{3, 0}, {10, 7}, {11, 8}, {323, 320}, {324, 321}, {331, 328}};
  std::vector<uint64_t> frames;
  for (const auto& [frame, position] : shots) frames.push_back(frame);
  RunTitle("340 down ESC\n", frames);
  for (const auto& [frame, position] : shots) {
    const std::vector<uint8_t> dump = ReadDump(dir_.Path(), frame);
    ASSERT_EQ(dump.size(), 64000u + 768u) << frame;
    const std::vector<uint8_t> want = ScrollerAt(position);
    EXPECT_EQ(ScreenDiff(dump, want), "") << "frame " << frame << ", P = " << position;
  }
  // Nothing drawn while the first cell does not fit, cell 1 at x = 312 at P = 8.
  EXPECT_EQ(ScreenDiff(ScrollerAt(7), background_), "");
  EXPECT_NE(ScreenDiff(ScrollerAt(8), background_), "");
}

TEST_F(TitleLoopTest, KeypadPlusHeldGivesOneBeepAndOneMessage) {
  core::gameSettings.soundOn = false;
  RunTitle("20 down KP_PLUS\n90 up KP_PLUS\n95 down KP_PLUS\n96 up KP_PLUS\n150 down ESC\n");
  EXPECT_TRUE(core::gameSettings.soundOn);
  EXPECT_EQ(testing::FindBursts(Machine().Samples()).size(), 1u);
  // The second press found the sound on: no beep, a fresh message that is
  // still up when Esc ends the loop.
  EXPECT_GT(core::statusCountdown, 0);
  const std::vector<uint8_t> message =
      Rendered([] { text::DrawText(79, core::STATUS_Y, 251, "SOUND ALREADY TURNED ON"); });
  const std::vector<uint8_t> shown = Shown();
  for (int i = 0; i < 191 * 320; ++i) ASSERT_EQ(shown[i], background_[i]) << i;
  for (int i = 192 * 320; i < 200 * 320; ++i) ASSERT_EQ(shown[i], message[i]) << i;
}

TEST_F(TitleLoopTest, HelpComesAndGoesWithoutQuittingTheTitle) {
  RunTitle("10 down F1\n11 up F1\n30 down ESC\n40 up ESC\n60 down ESC\n");
  // The loop ended on the second Esc, not on the one that left the help.
  EXPECT_GE(Machine().Frame(), 60u);
}

}  // namespace
}  // namespace zelk
