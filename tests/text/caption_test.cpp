/*
 * Checks that a caption is laid over the picture a window would present while the screen's own
 * bytes stay as they were, and that DrawTextOn paints a plain buffer just as DrawText paints the
 * screen. The caption tests call Use first, which makes the machine, sets it as the current one
 * and fills its screen; they then hold Shown, the presented picture, against ScreenOf, the bytes
 * beneath.
 */
#include "text/caption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "text/draw_text.h"

namespace zelk {
namespace {

// A headless machine that shows what a window would present.
class ShowingMachine : public platform::HeadlessMachine {
 public:
  using HeadlessMachine::HeadlessMachine;
  using Machine::ShownScreen;
};

using Bytes = std::vector<uint8_t>;

Bytes ScreenOf(platform::Machine& m) { return {m.Screen(), m.Screen() + platform::SCREEN_BYTES}; }

class CaptionTest : public ::testing::Test {
 protected:
  void Use(platform::MachineConfig config) {
    machine_ = std::make_unique<ShowingMachine>(std::move(config));
    platform::SetMachine(machine_.get());
    std::memset(machine_->Screen(), 77, platform::SCREEN_BYTES);
  }
  // The fixture owns the machine and SetMachine got a bare pointer, so that is cleared before the
  // machine goes.
  void TearDown() override { platform::SetMachine(nullptr); }
  Bytes Shown() const { return {machine_->ShownScreen(), machine_->ShownScreen() + platform::SCREEN_BYTES}; }
  std::unique_ptr<ShowingMachine> machine_;
};

TEST_F(CaptionTest, ACaptionIsShownOverTheScreenAndNeverEntersItsBytes) {
  Use({});
  const Bytes before = ScreenOf(*machine_);
  {
    // The caption lasts to the end of this block; the check after the block expects the bare
    // screen again.
    const text::CaptionScope caption({"DEMO - PRESS ANY KEY"});
    EXPECT_EQ(ScreenOf(*machine_), before);
    // The words in the game's font, centred on the top rows, ringed by the
    // shadow's colour; nothing else of the screen changes.
    Bytes want = before;
    // 20 characters of 7 pixels take 140, which leaves (320 - 140) / 2 = 90 on the left.
    const int x = (320 - 7 * 20) / 2;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        text::DrawTextOn(want.data(), x + dx, text::CAPTION_Y + dy, text::SHADOW_COLOUR,
                         "DEMO - PRESS ANY KEY");
      }
    }
    // Drawn after the nine shadow copies, which would otherwise cover parts of the letters.
    text::DrawTextOn(want.data(), x, text::CAPTION_Y, text::CAPTION_COLOUR, "DEMO - PRESS ANY KEY");
    const Bytes shown = Shown();
    EXPECT_EQ(shown, want);
    int changed = 0;
    for (int i = 0; i < platform::SCREEN_BYTES; ++i) {
      if (shown[i] != before[i]) {
        ++changed;
        // The 8 rows of a glyph end at CAPTION_Y + 7 and the ring adds one row below, so CAPTION_Y
        // + 8 is the last that may change.
        EXPECT_LT(i / 320, text::CAPTION_Y + 9) << "pixel " << i;
      }
    }
    EXPECT_GT(changed, 200);
  }
  EXPECT_EQ(Shown(), before);
}

TEST_F(CaptionTest, AScriptedRunShowsNoCaption) {
  platform::MachineConfig config;
  config.input = platform::ParseInputScript("10 down SPACE\n", "keys");
  Use(std::move(config));
  const text::CaptionScope caption({"REPLAY - PRESS ANY KEY"});
  EXPECT_EQ(Shown(), ScreenOf(*machine_));
}

TEST(DrawTextOnTest, DrawsWhatDrawTextDrawsOnTheScreen) {
  ShowingMachine machine{platform::MachineConfig{}};
  platform::SetMachine(&machine);
  std::memset(machine.Screen(), 0, platform::SCREEN_BYTES);
  text::DrawText(13, 50, 9, "LAP: 1/3 GO!");
  Bytes layer(platform::SCREEN_BYTES, 0);
  text::DrawTextOn(layer.data(), 13, 50, 9, "LAP: 1/3 GO!");
  EXPECT_EQ(layer, ScreenOf(machine));
  // The machine is a local variable, so it must stop being the current one before the test
  // returns.
  platform::SetMachine(nullptr);
}

}  // namespace
}  // namespace zelk
