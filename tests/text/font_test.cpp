#include "text/font.h"

#include <gtest/gtest.h>

#include "glyph_check.h"
#include "headless_fixture.h"
#include "text/draw_text.h"

namespace zelk {
namespace {

using testing::BACKDROP;
using testing::CellMismatch;
using testing::FillScreen;
using testing::GlyphPicture;
using testing::PaintedPixels;
using testing::PaintedPixelsOnScreen;

class FontTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    FillScreen(BACKDROP);
  }
};

struct GlyphCase {
  uint8_t code;
  GlyphPicture picture;
};

// A few glyphs drawn out by hand: the ones with a descender, accents, thin
// strokes and stray shadow pixels.
const GlyphCase kGlyphCases[] = {
    {'A', {".......", "..####.", ".##ss##", "s##.s##", "s######", "s##ss##", "ss..ss.", "......."}},
    {'Q', {".......", "..####.", ".##ss##", "s##.s##", "s##.s##", "ss####.", ".ssss##", "....ss."}},
    {',', {".......", ".......", ".......", ".......", "..##...", ".s##...", ".#s....", "s......"}},
    {143, {"...##..", "..#s.#.", ".s####.", "s##ss##", "s######", "s##ss##", "ss..ss.", "......."}},
    {142, {"..#..#.", ".s..s..", "..####.", ".##ss##", "s######", "s##ss##", "ss..ss.", "......."}},
    {153, {"..#..#.", ".s..s..", "..####.", ".##ss##", "s##.s##", "ss####.", ".ssss..", "......."}},
    {'@', {".......", "..####.", ".#ssss#", "s#.#.s#", "s#s###.", "s.#####", ".sssss.", "......."}},
    {'4', {".......", ".##.##.", "s##.##.", "s######", "ssss##.", "...s##.", "...ss..", "......."}},
    {'M', {".......", ".##...#", "s###.##", "s######", "s##s#s#", "s##s.s#", "ss...s.", "......."}},
    {'%', {".......", "..#...#", ".s...#.", "....#..", "...#...", "..#...#", ".s...s.", "......."}},
    {'=', {".......", ".......", ".#####.", "sssss..", ".#####.", "sssss..", ".......", "......."}},
};

TEST_F(FontTest, GlyphsMatchTheirPictures) {
  for (const GlyphCase& g : kGlyphCases) {
    FillScreen(BACKDROP);
    text::DrawChar(100, 50, 248, g.code);
    EXPECT_EQ(CellMismatch(100, 50, g.picture, 248), "") << "code " << int(g.code);
    EXPECT_EQ(PaintedPixelsOnScreen(), PaintedPixels(100, 50, 7, 8)) << "code " << int(g.code);
  }
}

TEST_F(FontTest, EveryDrawableCodeHasAGlyphAndMovesTheCursor) {
  auto drawable = [](int code) {
    return code == 32 || (code >= 33 && code <= 90) || code == 142 || code == 143 || code == 153;
  };
  for (int code = 0; code < 256; ++code) {
    FillScreen(BACKDROP);
    text::textCursor = 10 * 320 + 10;
    text::textColour = 200;
    const int drawn = text::DrawGlyph(static_cast<uint8_t>(code));
    EXPECT_EQ(drawn, drawable(code) ? 1 : 0) << code;
    EXPECT_EQ(text::textCursor, drawn ? 10 * 320 + 17 : 10 * 320 + 10) << code;
    // Every glyph but the space paints something, and only inside its cell.
    const int inCell = PaintedPixels(10, 10, 7, 8);
    EXPECT_EQ(PaintedPixelsOnScreen(), inCell) << code;
    EXPECT_EQ(inCell > 0, drawable(code) && code != 32) << code;
  }
}

TEST_F(FontTest, CodesWithoutAGlyphOfTheirOwnDrawAsA) {
  text::DrawChar(0, 0, 200, 'A');
  for (uint8_t code : {'#', '&', ';', '<', '>'}) {
    text::DrawChar(20, 20, 200, code);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 7; ++c)
        ASSERT_EQ(gfx::Screen()[(20 + r) * 320 + 20 + c], gfx::Screen()[r * 320 + c]) << int(code);
  }
  EXPECT_EQ(text::GlyphIndex('#'), 0);
  EXPECT_EQ(text::GlyphIndex(32), std::nullopt);
  EXPECT_EQ(text::GlyphIndex('a'), std::nullopt);
}

TEST_F(FontTest, GlyphsNeverWriteOutsideTheScreen) {
  // The last cells of the screen: what would fall past its end is cut off,
  // and the palette, which lies right behind the screen, stays as it was.
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  gfx::SetPalette(palette);
  for (int x : {312, 313, 316, 319}) {
    for (int y : {192, 195, 199}) text::DrawText(x, y, 250, "MW@");
  }
  text::textCursor = 65535;
  text::textColour = 250;
  EXPECT_EQ(text::DrawGlyph('W'), 1);
  EXPECT_EQ(text::textCursor, 6);  // wrapped as a 16-bit offset
  for (int i = 0; i < 768; ++i) ASSERT_EQ(Machine().Palette()[i], palette[i]) << i;
  EXPECT_GT(PaintedPixels(300, 192, 20, 8), 0);
}

TEST_F(FontTest, ACellPastTheRightEdgeRunsIntoTheNextRow) {
  // Inside the screen a cell is not clipped: columns past x = 319 land at
  // the left of the row below, as in the screen's memory.
  text::DrawChar(316, 40, 250, 'A');
  const GlyphPicture& a = kGlyphCases[0].picture;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 7; ++c) {
      const int offset = (40 + r) * 320 + 316 + c;
      const uint8_t want = a[r][c] == '#' ? 250 : a[r][c] == 's' ? 1 : BACKDROP;
      ASSERT_EQ(gfx::Screen()[offset], want) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace zelk
