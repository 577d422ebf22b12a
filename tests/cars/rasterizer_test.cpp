// The car rasterizer: the worked examples, the texture walk, clipping at
// every edge, far-off positions and the nose sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "cars_fixture.h"

namespace zelk::testing {
namespace {


struct Box {
  int left = 1000, right = -1000, top = 1000, bottom = -1000, pixels = 0;
};

// The screen pixels that differ from the ground colour.
Box Covered(const uint8_t* screen, uint8_t ground) {
  Box box;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (screen[y * 320 + x] == ground) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      ++box.pixels;
    }
  }
  return box;
}

bool EdgeTableEmpty() {
  for (const gfx::EdgeRow& row : gfx::EdgeTable) {
    if (row.ax != 0xFFFF) return false;
  }
  return true;
}

class RasterizerTest : public CarsTest {
 protected:
  // Makes every texel of both cars opaque with the value f(u, v), so that
  // each covered pixel shows where in the texture it was sampled.
  template <typename F>
  void PaintTextures(F f) {
    for (int half = 0; half < 2; ++half) {
      for (int v = 0; v < 14; ++v) {
        for (int u = 0; u < 32; ++u)
          gfx::CarTextures[half * 4096 + v * 256 + u] = static_cast<uint8_t>(f(u, v));
      }
    }
  }
  void ClearScreen() { std::memset(Screen(), GROUND, 64000); }
};

TEST_F(RasterizerTest, WorkedExampleAtAngleZero) {
  Screen()[100 * 320 + 168] = 77;  // the pixel under the nose
  PaintTextures([](int, int) { return 1; });
  DrawCar(160, 100, 0, 1);
  Screen()[100 * 320 + 168] = 1;  // it is covered by the car as well
  const Box box = Covered(Screen(), GROUND);
  EXPECT_EQ(box.left, 156);
  EXPECT_EQ(box.right, 168);
  EXPECT_EQ(box.top, 98);
  EXPECT_EQ(box.bottom, 103);
  EXPECT_EQ(box.pixels, 13 * 6);
  EXPECT_EQ(noseColour[1], 77);
  EXPECT_EQ(dirtyRects[1].startOffset, 30874);
  EXPECT_EQ(dirtyRects[1].width, 8);
  EXPECT_EQ(dirtyRects[1].rows, 9);
  EXPECT_TRUE(EdgeTableEmpty());
}

TEST_F(RasterizerTest, RowNinetyEightSamplesTheseTextureColumns) {
  PaintTextures([](int u, int) { return u; });
  DrawCar(160, 100, 0, 1);
  const int expected[13] = {0, 2, 4, 7, 9, 11, 14, 16, 19, 21, 23, 26, 28};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Pixel(156 + i, 98), expected[i]) << "column " << 156 + i;
  ClearScreen();
  PaintTextures([](int, int v) { return v; });
  DrawCar(160, 100, 0, 1);
  for (int x = 156; x <= 168; ++x) EXPECT_EQ(Pixel(x, 98), 1) << "column " << x;
}

TEST_F(RasterizerTest, RowNinetyEightOfTheRedCar) {
  DrawCar(160, 100, 0, 1);
  for (int x = 150; x <= 175; ++x) {
    uint8_t want = GROUND;
    if (x == 159) want = 0x1E;
    if (x == 160 || x == 166 || x == 167) want = 0x00;
    EXPECT_EQ(Pixel(x, 98), want) << "column " << x;
  }
}

struct CoverCase {
  int angle;
  int left, right, top, bottom;
};

TEST_F(RasterizerTest, WorkedExamplesAtOtherAngles) {
  const CoverCase cases[] = {
      {0, 156, 168, 98, 103},
      {90, 156, 164, 98, 106},
      {270, 156, 164, 95, 103},
      {45, 155, 168, 97, 107},
  };
  PaintTextures([](int, int) { return 1; });
  for (const CoverCase& c : cases) {
    ClearScreen();
    DrawCar(160, 100, c.angle, 2);
    const Box box = Covered(Screen(), GROUND);
    EXPECT_EQ(box.left, c.left) << "angle " << c.angle;
    EXPECT_EQ(box.right, c.right) << "angle " << c.angle;
    EXPECT_EQ(box.top, c.top) << "angle " << c.angle;
    EXPECT_EQ(box.bottom, c.bottom) << "angle " << c.angle;
    EXPECT_TRUE(EdgeTableEmpty());
  }
  ClearScreen();
  DrawCar(160, 100, 90, 1);
  EXPECT_EQ(Covered(Screen(), GROUND).pixels, 81);  // a full 9 x 9 block
}

TEST_F(RasterizerTest, NoseSampleAtNinetyDegreesAndBeforeTheDraw) {
  Screen()[106 * 320 + 160] = 99;
  DrawCar(160, 100, 90, 2);
  EXPECT_EQ(noseColour[2], 99);
  // Drawn again over itself: the nose reads the screen as the last draw
  // left it, here the car's own pixel.
  const uint8_t ownPixel = Pixel(160, 106);
  PaintTextures([](int, int) { return 5; });
  DrawCar(160, 100, 90, 2);
  EXPECT_EQ(noseColour[2], ownPixel);
  DrawCar(160, 100, 90, 2);
  EXPECT_EQ(noseColour[2], 5);
}

// Pixels of the red body (3..12) and of the yellow body (35..47).
std::pair<int, int> BodyPixels(const uint8_t* screen) {
  int red = 0, yellow = 0;
  for (int i = 0; i < 64000; ++i) {
    red += screen[i] >= 3 && screen[i] <= 12;
    yellow += screen[i] >= 35 && screen[i] <= 47;
  }
  return {red, yellow};
}

TEST_F(RasterizerTest, EachCarHasItsOwnTexture) {
  DrawCar(160, 100, 30, 1);
  const auto red = BodyPixels(Screen());
  EXPECT_GT(red.first, 40);
  EXPECT_EQ(red.second, 0);
  ClearScreen();
  DrawCar(160, 100, 30, 2);
  const auto yellow = BodyPixels(Screen());
  EXPECT_EQ(yellow.first, 0);
  EXPECT_EQ(yellow.second, red.first);  // the same drawing in other colours
}

// A car partly off the screen shows exactly the part of the same car drawn
// whole elsewhere: the texture goes on as if nothing were cut. The shifts
// are even, so halves round the same way at both places.
TEST_F(RasterizerTest, ClippedCarsShowTheVisiblePartOfTheWholeCar) {
  PaintTextures([](int u, int v) { return u + 8 * (v & 7); });
  struct Shift {
    int x, y;
  };
  const Shift edges[] = {{2, 100},   {-2, 100},  {318, 100}, {324, 100}, {160, 2}, {160, -2},
                         {160, 196}, {160, 200}, {0, 0},     {320, 200}, {-4, 200}};
  for (int angle = 0; angle < 360; angle += 15) {
    ClearScreen();
    DrawCar(160, 100, angle, 1);
    std::vector<uint8_t> whole(Screen(), Screen() + 64000);
    for (const Shift& e : edges) {
      ClearScreen();
      DrawCar(static_cast<int16_t>(e.x), static_cast<int16_t>(e.y), angle, 1);
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const int wx = x - e.x + 160, wy = y - e.y + 100;
          const bool inside = wx >= 0 && wx < 320 && wy >= 0 && wy < 200;
          const uint8_t want = inside ? whole[wy * 320 + wx] : GROUND;
          ASSERT_EQ(Pixel(x, y), want)
              << "angle " << angle << " at (" << e.x << "," << e.y << ") pixel " << x << "," << y;
        }
      }
      EXPECT_TRUE(EdgeTableEmpty());
    }
  }
}

TEST_F(RasterizerTest, TopRowOfTheCarIsNotDrawnTheBottomRowIs) {
  PaintTextures([](int, int) { return 1; });
  DrawCar(160, 100, 0, 1);  // corners on rows 97 and 103
  for (int x = 150; x < 175; ++x) EXPECT_EQ(Pixel(x, 97), GROUND);
  EXPECT_EQ(Pixel(160, 103), 1);
}

TEST_F(RasterizerTest, NoseBeyondTheScreenReadsTheNearestPixel) {
  struct NoseCase {
    int x, y, angle, sx, sy;
  };
  const NoseCase cases[] = {
      {320, 100, 0, 319, 100}, {0, 100, 180, 0, 100},    {160, 200, 90, 160, 199},
      {160, 0, 270, 160, 0},   {320, 200, 45, 319, 199}, {0, 0, 225, 0, 0},
  };
  for (const NoseCase& c : cases) {
    ClearScreen();
    Screen()[c.sy * 320 + c.sx] = 123;
    DrawCar(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.angle, 1);
    EXPECT_EQ(noseColour[1], 123) << "car at " << c.x << "," << c.y << " angle " << c.angle;
  }
}

TEST_F(RasterizerTest, CarOffTheScreenKeepsItsRectAndLeavesTheTableEmpty) {
  DrawCar(160, 100, 0, 1);
  const gfx::DirtyRect before = dirtyRects[1];
  ClearScreen();
  // 201: its top edge fills row 199, then the draw stops (first row 199).
  for (int y : {201, 205, 260, -8, -40}) {
    DrawCar(160, static_cast<int16_t>(y), 0, 1);
    EXPECT_TRUE(EdgeTableEmpty()) << "y " << y;
    EXPECT_EQ(dirtyRects[1].startOffset, before.startOffset);
    EXPECT_EQ(dirtyRects[1].width, before.width);
    EXPECT_EQ(dirtyRects[1].rows, before.rows);
    EXPECT_EQ(Covered(Screen(), GROUND).pixels, 0) << "y " << y;
  }
  // The next car is drawn as if nothing had happened.
  DrawCar(160, 100, 0, 1);
  std::vector<uint8_t> after(Screen(), Screen() + 64000);
  ClearScreen();
  gfx::ClearEdgeTable();
  DrawCar(160, 100, 0, 1);
  EXPECT_EQ(0, std::memcmp(after.data(), Screen(), 64000));
}

// Any position a 16-bit word can hold: nothing is read or written outside
// the screen and the texture block (AddressSanitizer watches the block; the
// palette stored behind the screen must stay as it was), and the table is
// empty after every draw.
TEST_F(RasterizerTest, FarOffPositionsStayInsideTheirMemory) {
  const uint8_t* palette = platform::TheMachine().Palette();
  std::vector<uint8_t> paletteBefore(palette, palette + 768);
  const int coordinates[] = {-32768, -32700, -20000, -1000, -300, -20, -9,   0,     199,
                             200,    210,    319,    320,   330,  511, 1000, 32000, 32767};
  for (int x : coordinates) {
    for (int y : coordinates) {
      for (int angle = 0; angle < 360; angle += 41) {
        DrawCar(static_cast<int16_t>(x), static_cast<int16_t>(y), angle, 1 + (angle & 1));
        ASSERT_TRUE(EdgeTableEmpty()) << x << "," << y << " angle " << angle;
      }
    }
  }
  EXPECT_TRUE(std::equal(paletteBefore.begin(), paletteBefore.end(), palette));
}

TEST_F(RasterizerTest, PositionsTheCarsCanReachAreAlwaysDrawn) {
  for (int x = 0; x <= 320; x += 8) {
    for (int y = 0; y <= 200; y += 5) {
      for (int angle = 0; angle < 360; angle += 30) {
        dirtyRects[1] = gfx::DirtyRect{};
        DrawCar(static_cast<int16_t>(x), static_cast<int16_t>(y), angle, 1);
        ASSERT_NE(dirtyRects[1].rows, 0) << x << "," << y << " angle " << angle;
        gfx::RestoreCarBackground(dirtyRects[1]);
      }
    }
  }
  EXPECT_EQ(Covered(Screen(), GROUND).pixels, 0);  // every draw was put back
}

TEST_F(RasterizerTest, RoadAndRoughGround) {
  struct Colour {
    uint8_t index;
    bool offRoad;
  };
  const Colour colours[] = {{0, false},   {32, false},  {33, true},   {47, true},  {191, true},
                            {192, false}, {198, false}, {239, false}, {255, false}};
  for (const Colour& c : colours) {
    noseColour[1] = c.index;
    EXPECT_EQ(gfx::IsRoughGround(noseColour[1]), c.offRoad) << "colour " << int(c.index);
  }
}

}  // namespace
}  // namespace zelk::testing
