/*
 * Checks the drawing helpers by comparing the headless machine's screen memory, palette and
 * retrace counts with values worked out in the tests. The fixture switches to graphics mode and
 * sets up a patterned background, which serves as the source for copies and for restoring what a
 * car covered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/screen.h"
#include "headless_fixture.h"
#include "platform/machine/machine.h"
#include "gfx/buffers.h"

namespace zelk {
namespace {

class ScreenTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    gfx::SetGraphicsMode();
    background_.assign(gfx::TRACK_FILE_SIZE, 0);
    // Neighbouring bytes differ by 7 and bytes one row apart by 192 (320 * 7 modulo 256), so a
    // copy that is off by one column or row cannot match.
    for (size_t i = 0; i < background_.size(); ++i) background_[i] = static_cast<uint8_t>(i * 7 + 3);
    gfx::BackgroundBuffer = background_.data();
  }
  void TearDown() override {
    // The pointer refers to this fixture's vector and must not outlive it.
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  std::vector<uint8_t> background_;
};

TEST_F(ScreenTest, FadeInEndsOneStepShortOfThePalette) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  const uint64_t before = Machine().RetracesEnded();
  gfx::FadeIn(palette.data());
  EXPECT_EQ(Machine().RetracesEnded() - before, 64u);
  // The fade takes 64 steps, one per retrace, and the last one scales by 63/64: a palette value of
  // 63 ends as 62, since 63 * 63 = 3969 and 3969 >> 6 = 62.
  for (int i = 0; i < 768; ++i) EXPECT_EQ(Machine().Palette()[i], (palette[i] * 63) >> 6) << i;
  gfx::FadeOut(palette.data());
  for (int i = 0; i < 768; ++i) EXPECT_EQ(Machine().Palette()[i], 0) << i;
}

TEST_F(ScreenTest, CopyRectCopiesExactlyItsColumnsAndRows) {
  gfx::CopyRect(background_.data(), 10, 20, 100, 50, 35, 10);
  const uint8_t* screen = gfx::Screen();
  // The area checked reaches at least ten pixels beyond the rectangle on each side, so that
  // spilled pixels are found.
  for (int y = 40; y < 70; ++y) {
    for (int x = 90; x < 150; ++x) {
      const bool inside = x >= 100 && x < 135 && y >= 50 && y < 60;
      // Screen position (100, 50) maps back to row 20, column 10 of the source, the corner passed
      // to CopyRect.
      const uint8_t expected = inside ? background_[(y - 30) * 320 + (x - 90)] : 0;
      ASSERT_EQ(screen[y * 320 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(ScreenTest, GetPixelReadsTheLastByte) {
  gfx::Screen()[63999] = 77;
  EXPECT_EQ(gfx::GetPixel(319, 199), 77);
}

TEST_F(ScreenTest, RestoreCarBackgroundCases) {
  struct Case {
    const char* name;
    gfx::DirtyRect rect;
  };
  // The start offset is 16 bits wide, so 197 * 320 + 300 = 63340 is stored as -2196, while the
  // start above the top is truly negative at -540. The last case starts at 15996, column 316 of
  // row 49, and its 12 pixels run on into columns 0 to 7 of row 50.
  const Case cases[] = {
      {"never drawn", {0, 0, 0}},
      {"inside", {30874, 8, 9}},
      {"two rows above the top", static_cast<int16_t>(-2 * 320 + 100), 5, 6},
      {"running past the bottom", static_cast<int16_t>(197 * 320 + 300), 20, 9},
      {"left of column 0", static_cast<int16_t>(50 * 320 - 4), 6, 3},
  };
  for (const Case& c : cases) {
    std::memset(gfx::Screen(), 0, gfx::SCREEN_BYTES);
    gfx::RestoreCarBackground(c.rect);
    std::vector<bool> expected(gfx::SCREEN_BYTES, false);
    for (int row = 0; row < c.rect.rows; ++row) {
      // The width counts pairs of pixels.
      for (int k = 0; k < 2 * c.rect.width; ++k) {
        const int offset = gfx::ScreenAddress(c.rect.startOffset) + row * 320 + k;
        // Parts above or below the screen are expected to be skipped, but a row that passes the
        // right edge goes on in the next one.
        if (offset >= 0 && offset < gfx::SCREEN_BYTES) expected[offset] = true;
      }
    }
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i) {
      ASSERT_EQ(gfx::Screen()[i], expected[i] ? background_[i] : 0) << c.name << " offset " << i;
    }
  }
}

TEST_F(ScreenTest, WaitRetraceReturnsAtTheEndOfARetrace) {
  for (int k = 0; k < 5; ++k) {
    gfx::WaitRetrace();
    EXPECT_FALSE(Machine().InRetrace());
    EXPECT_EQ(Machine().RetracesEnded(), Machine().Frame());
  }
  // 70.086 frames a second.
  const platform::PitTime start = Machine().Now();
  const uint64_t frames = Machine().Frame();
  // 701 frames take about ten seconds of virtual time, long enough to measure the rate to a
  // thousandth.
  for (int k = 0; k < 701; ++k) gfx::WaitRetrace();
  const double seconds = double(Machine().Now() - start) / platform::PIT_CLOCK_HZ;
  EXPECT_NEAR((Machine().Frame() - frames) / seconds, 70.086, 0.001);
}

}  // namespace
}  // namespace zelk
