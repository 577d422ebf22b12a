/*
 * Checks the text, number and race clock drawing by the pixels left on the screen and the place
 * where the cursor ends. Most cases draw a line with the routine under test and compare the whole
 * screen with Expected, which builds the same line from single DrawChar calls, so these tests lean
 * on DrawChar being right. The cursor is an offset into the screen, y * 320 + x, and moves 7 for
 * each character drawn.
 */
#include "text/draw_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "glyph_check.h"
#include "headless_fixture.h"

namespace zelk {
namespace {

using testing::BACKDROP;
using testing::FillScreen;
using testing::PaintedPixels;
using testing::PaintedPixelsOnScreen;
using testing::ScreenDiff;

class DrawTextTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    FillScreen(BACKDROP);
  }
  // The screen as it is after drawing `codes` one by one with DrawChar from
  // (x, y), each 7 pixels on: what DrawText and the numbers must give.
  std::vector<uint8_t> Expected(int x, int y, uint8_t colour, const std::string& codes) {
    // Expected draws on the real screen, so it puts the old pixels back. The order in which a
    // call's arguments are evaluated is open in C++, and this lets Shown() and Expected() stand in
    // one comparison. The text cursor is not put back.
    const std::vector<uint8_t> saved(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    FillScreen(BACKDROP);
    for (char c : codes) {
      text::DrawChar(x, y, colour, static_cast<uint8_t>(c));
      x += 7;
    }
    std::vector<uint8_t> expected(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    std::memcpy(gfx::Screen(), saved.data(), saved.size());
    return expected;
  }
  std::vector<uint8_t> Shown() const { return {gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES}; }
};

TEST_F(DrawTextTest, SpaceLeavesAnEmptyCell) {
  text::DrawText(10, 20, 250, "A B");
  EXPECT_EQ(ScreenDiff(Shown(), Expected(10, 20, 250, "A B")), "");
  EXPECT_GT(PaintedPixels(10, 20, 7, 8), 0);
  EXPECT_EQ(PaintedPixels(17, 20, 7, 8), 0);
  EXPECT_GT(PaintedPixels(24, 20, 7, 8), 0);
  // Three cells from x = 10: 10 + 3 * 7 = 31, the space included.
  EXPECT_EQ(text::textCursor, 20 * 320 + 31);
}

TEST_F(DrawTextTest, UndrawableCharactersCloseUp) {
  text::DrawText(10, 20, 250, "Abc");
  // Only the A moves the cursor: 10 + 7 = 17.
  EXPECT_EQ(text::textCursor, 20 * 320 + 17);
  EXPECT_EQ(PaintedPixelsOnScreen(), PaintedPixels(10, 20, 7, 8));
  FillScreen(BACKDROP);
  text::DrawText(10, 20, 250, "A\tb\x01Z");  // lower case and control codes are skipped
  EXPECT_EQ(ScreenDiff(Shown(), Expected(10, 20, 250, "AZ")), "");
}

TEST_F(DrawTextTest, SwedishCapitalsAndStandInsDraw) {
  text::DrawText(50, 60, 244, "\x8f\x8e\x99#;<>&");
  // The expected text is split in two because an A straight after \x99 would be read as one more
  // hex digit of that escape.
  EXPECT_EQ(ScreenDiff(Shown(), Expected(50, 60, 244,
                                         "\x8f\x8e\x99"
                                         "AAAAA")),
            "");
}

TEST_F(DrawTextTest, IntegersAndRealsAreFormattedAsShown) {
  struct Case {
    double value;
    bool real;
    const char* shown;
  };
  // Reals are rounded to two decimals, then cut to eight characters without rounding again:
  // 123456.78 loses its last digit and shows as 123456.7, and 1e20 keeps its first eight digits.
  // The integers include both ends of the 16-bit range.
  const Case cases[] = {
      {-32768, false, "-32768"}, {0, false, "0"},           {32767, false, "32767"},
      {-7, false, "-7"},         {1234.5, true, "1234.50"}, {123456.78, true, "123456.7"},
      {0.5, true, "0.50"},       {-3, true, "-3.00"},       {12.345678, true, "12.35"},
      {0, true, "0.00"},         {99.999, true, "100.00"},  {-1234567.0, true, "-1234567"},
      {1e20, true, "10000000"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or the rest of a longer number would show behind a shorter one.
    FillScreen(BACKDROP);
    if (c.real) {
      text::DrawReal(30, 40, 249, c.value);
    } else {
      text::DrawInt(30, 40, 249, static_cast<int16_t>(c.value));
    }
    EXPECT_EQ(ScreenDiff(Shown(), Expected(30, 40, 249, c.shown)), "") << c.shown;
    EXPECT_EQ(text::textCursor, 40 * 320 + 30 + 7 * std::strlen(c.shown)) << c.shown;
  }
}

TEST_F(DrawTextTest, HundredthsShowAsTheirTimeInSecondsDoes) {
  // The race clock's figure, drawn as DrawReal draws it divided by 100.
  for (const uint32_t hundredths : {0u, 5u, 10u, 99u, 100u, 12345u, 9999999u, 10000000u, 4294967295u}) {
    FillScreen(BACKDROP);
    text::DrawReal(30, 40, 249, hundredths / 100.0);
    // Picture and cursor are both kept here, since the second drawing overwrites them.
    const std::vector<uint8_t> real = Shown();
    const uint32_t realCursor = text::textCursor;
    FillScreen(BACKDROP);
    text::DrawHundredths(30, 40, 249, hundredths);
    EXPECT_EQ(ScreenDiff(Shown(), real), "") << hundredths;
    EXPECT_EQ(text::textCursor, realCursor) << hundredths;
  }
}

TEST_F(DrawTextTest, TransparentPixelsKeepAnyBackground) {
  // A striped background (never 1 or 248): every transparent pixel keeps
  // its own value.
  for (int i = 0; i < gfx::SCREEN_BYTES; ++i) gfx::Screen()[i] = static_cast<uint8_t>(2 + i * 7 % 240);
  const std::vector<uint8_t> before = Shown();
  text::DrawText(100, 100, 248, "O");
  int body = 0;
  int shadow = 0;
  for (int i = 0; i < gfx::SCREEN_BYTES; ++i) {
    // The stripes run from 2 to 241, so a pixel painted 1 or 248 is bound to differ and an equal
    // one was left alone.
    if (gfx::Screen()[i] == before[i]) continue;
    const int x = i % 320;
    const int y = i / 320;
    ASSERT_TRUE(x >= 100 && x < 107 && y >= 100 && y < 108) << x << "," << y;
    ASSERT_TRUE(gfx::Screen()[i] == 248 || gfx::Screen()[i] == 1);
    (gfx::Screen()[i] == 248 ? body : shadow)++;
  }
  EXPECT_EQ(body, 20);  // the O's pixels: 20 body, 12 shadow
  EXPECT_EQ(shadow, 12);
}

}  // namespace
}  // namespace zelk
