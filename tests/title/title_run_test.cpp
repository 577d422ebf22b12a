#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screens/closing_grid.h"
#include "shell/startup.h"
#include "title_fixture.h"
#include "tone_bursts.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

// A whole run of the game from its start to the closing screen, with a
// picture of our own as the title and the graphics sheet.
class TitleRunTest : public testing::TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    picture_.resize(gfx::PICTURE_SIZE);
    for (int i = 0; i < 64000; ++i)
      picture_[i] = static_cast<uint8_t>(16 + (i % 320 / 20 + i / 320 / 20) % 2 * 8 + i / 320 / 25);
    for (int i = 64000; i < gfx::PICTURE_SIZE; ++i) picture_[i] = static_cast<uint8_t>(i % 61);
    for (const char* name : {"ZELKburn.bin", "gfx.bin"}) {
      std::ofstream(name, std::ios::binary)
          .write(reinterpret_cast<const char*>(picture_.data()),
                 static_cast<std::streamsize>(picture_.size()));
    }
  }
  int Run(const std::string& script, std::vector<uint64_t> dumps) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(script, "title run");
    config.dumpFrames = std::move(dumps);
    config.dumpDir = dir_.Path().string();
    config.seed = 1;
    Boot(config);
    Machine().KeepSamples(true);
    return shell::RunProgram();
  }
  std::vector<uint8_t> Dump(uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.bin", static_cast<int>(frame));
    std::ifstream in(dir_.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The scroller position whose strip the screen shows, if any.
  std::optional<int> PositionShown(const std::vector<uint8_t>& screen) {
    background_.assign(picture_.begin(), picture_.end());
    background_.resize(gfx::TRACK_FILE_SIZE);
    gfx::BackgroundBuffer = background_.data();
    shell::BuildScroller();
    for (int p = 8; p < 3000; ++p) {
      const std::vector<uint8_t> want = Rendered([p] {
        shell::scrollerPosition = static_cast<int16_t>(p);
        shell::StepScroller();
      });
      if (ScreenDiff(screen, want).empty()) return p;
    }
    return std::nullopt;
  }

  testing::TempDir dir_;
  std::vector<uint8_t> picture_;
};

TEST_F(TitleRunTest, TheScrollerRunsAPixelAFrameAroundTheOtherScreens) {
  // Help at frame 300 and back at 330; the scroller picks up where it was.
  const int code =
      Run("300 down F1\n301 up F1\n330 down ESC\n331 up ESC\n400 down ESC\n", {250, 251, 260, 299, 340, 341});
  ASSERT_EQ(code, 0);
  const std::optional<int> at250 = PositionShown(Dump(250));
  ASSERT_TRUE(at250.has_value());
  EXPECT_EQ(PositionShown(Dump(251)), *at250 + 1);
  EXPECT_EQ(PositionShown(Dump(260)), *at250 + 10);
  EXPECT_EQ(PositionShown(Dump(299)), *at250 + 49);
  // The help screen took the frames 300..331 and the scroller stood still.
  const std::optional<int> at340 = PositionShown(Dump(340));
  ASSERT_TRUE(at340.has_value());
  EXPECT_LT(*at340 - *at250, 340 - 250 - 25);
  EXPECT_EQ(PositionShown(Dump(341)), *at340 + 1);
  // Esc ends on the closing screen (no terminal here: plain characters).
  EXPECT_NE(Machine().ConsoleCapture().find(
                screens::RenderConsoleGrid(screens::BuildClosingScreen(), {false, true})),
            std::string::npos);
}

// The keypad's minus and plus, and on a keyboard without a keypad the main
// row's - and =.
TEST_F(TitleRunTest, MinusAndPlusToggleTheSoundWithOneBeep) {
  for (const auto& [minus, plus] : {std::pair{"KP_MINUS", "KP_PLUS"}, std::pair{"MINUS", "EQUALS"}}) {
    SCOPED_TRACE(minus);
    const std::string m = minus, p = plus;
    const int code = Run("200 down " + m + "\n230 up " + m + "\n260 down " + p + "\n300 up " + p +
                             "\n320 down " + p + "\n321 up " + p + "\n500 down ESC\n",
                         {240, 310, 330});
    ASSERT_EQ(code, 0);
    const std::vector<testing::Burst> bursts = testing::FindBursts(Machine().Samples());
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_NEAR(bursts[0].firstEdge / 48000.0, 260 / 70.086, 0.05);
    // The messages on the status strip.
    auto shows = [&](uint64_t frame, const char* message, uint8_t colour) {
      background_.assign(picture_.begin(), picture_.end());
      background_.resize(gfx::TRACK_FILE_SIZE);
      gfx::BackgroundBuffer = background_.data();
      const std::vector<uint8_t> dump = Dump(frame);
      const std::vector<uint8_t> want = Rendered([&] { core::ShowStatus(message, colour); });
      for (int i = 192 * 320; i < 200 * 320; ++i) {
        if (dump[i] != want[i]) return false;
      }
      return true;
    };
    EXPECT_TRUE(shows(240, "SOUND TURNED OFF", 252));
    EXPECT_TRUE(shows(310, "SOUND TURNED ON", 251));
    EXPECT_TRUE(shows(330, "SOUND ALREADY TURNED ON", 251));
  }
}

}  // namespace
}  // namespace zelk
