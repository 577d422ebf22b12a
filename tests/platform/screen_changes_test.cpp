// The screen's changes handed to a display as rectangles: that they cover
// every changed pixel and no row that did not change, that changes add up
// until they are handed over, and that a busy screen makes few rectangles.
#include "platform/pictures/screen_changes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zelk::platform {
namespace {

using Screen = std::vector<uint8_t>;

Screen Blank() { return Screen(SCREEN_BYTES, 0); }

void Set(Screen& s, int x, int y, uint8_t v) { s[static_cast<size_t>(y) * SCREEN_WIDTH + x] = v; }

std::vector<PixelRect> HandOver(ScreenChanges& changes) {
  std::vector<PixelRect> rects(ScreenChanges::MAX_RECTS);
  rects.resize(static_cast<size_t>(changes.HandOver(rects.data())));
  return rects;
}

bool Covered(const std::vector<PixelRect>& rects, int x, int y) {
  for (const PixelRect& r : rects) {
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  }
  return false;
}

// A changes tracker that has taken `before` and handed it over.
ScreenChanges After(const Screen& before) {
  ScreenChanges changes;
  changes.Take(before.data(), true);
  HandOver(changes);
  return changes;
}

TEST(ScreenChanges, RectanglesAreRunsOfChangedRowsAsWideAsTheirChanges) {
  struct Pixel {
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Pixel> pixels;
    std::vector<PixelRect> rects;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {{5, 7, 1, 1}}},
      {"the corners of the screen", {{0, 0}, {319, 199}}, {{0, 0, 1, 1}, {319, 199, 1, 1}}},
      {"a shape over three rows", {{10, 3}, {14, 4}, {8, 5}}, {{8, 3, 7, 3}}},
      {"two shapes with a row between", {{10, 3}, {12, 5}}, {{10, 3, 1, 1}, {12, 5, 1, 1}}},
      {"two far apart in one row", {{2, 9}, {300, 9}}, {{2, 9, 299, 1}}},
  };
  for (const Case& c : cases) {
    const Screen before = Blank();
    ScreenChanges changes = After(before);
    Screen now = before;
    for (const Pixel& p : c.pixels) Set(now, p.x, p.y, 1);
    changes.Take(now.data());
    EXPECT_EQ(changes.Changed(), !c.pixels.empty()) << c.what;
    const std::vector<PixelRect> rects = HandOver(changes);
    ASSERT_EQ(rects.size(), c.rects.size()) << c.what;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].x, c.rects[i].x) << c.what << " #" << i;
      EXPECT_EQ(rects[i].y, c.rects[i].y) << c.what << " #" << i;
      EXPECT_EQ(rects[i].w, c.rects[i].w) << c.what << " #" << i;
      EXPECT_EQ(rects[i].h, c.rects[i].h) << c.what << " #" << i;
    }
    EXPECT_FALSE(changes.Changed()) << c.what;
    EXPECT_TRUE(HandOver(changes).empty()) << c.what << ": handed over twice";
  }
}

TEST(ScreenChanges, AllIsTheWholeScreenEvenWhereNothingDiffers) {
  ScreenChanges changes = After(Blank());
  changes.Take(Blank().data(), true);
  const std::vector<PixelRect> rects = HandOver(changes);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].x, 0);
  EXPECT_EQ(rects[0].y, 0);
  EXPECT_EQ(rects[0].w, SCREEN_WIDTH);
  EXPECT_EQ(rects[0].h, SCREEN_HEIGHT);
}

// Two frames between two display refreshes: a pixel that changed and
// changed back still shows its last value, so it is handed over; the
// shown screen is the last one taken.
TEST(ScreenChanges, ChangesAddUpUntilHandedOver) {
  const Screen before = Blank();
  ScreenChanges changes = After(before);
  Screen first = before;
  Set(first, 40, 20, 3);
  Set(first, 41, 60, 3);
  changes.Take(first.data());
  Screen second = before;
  Set(second, 100, 20, 4);
  changes.Take(second.data());
  EXPECT_EQ(std::vector<uint8_t>(changes.Shown(), changes.Shown() + SCREEN_BYTES), second);
  const std::vector<PixelRect> rects = HandOver(changes);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 40);
  EXPECT_EQ(rects[0].w, 61);
  EXPECT_EQ(rects[0].y, 20);
  EXPECT_EQ(rects[1].x, 41);
  EXPECT_EQ(rects[1].y, 60);
}

// Random screens changed in random places (every other row at most, so
// that runs are many): every changed pixel is in a rectangle, no
// rectangle starts or ends on an unchanged row, they do not overlap and
// there are never more than MAX_RECTS.
TEST(ScreenChanges, RectanglesCoverEveryChangeOfABusyScreen) {
  std::mt19937 random(27);
  for (int round = 0; round < 40; ++round) {
    Screen before(SCREEN_BYTES);
    for (uint8_t& b : before) b = static_cast<uint8_t>(random());
    ScreenChanges changes = After(before);
    Screen now = before;
    std::vector<bool> rowChanged(SCREEN_HEIGHT, false);
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(random() % SCREEN_WIDTH);
      const int y = static_cast<int>(random() % SCREEN_HEIGHT) & ~(round % 2);
      Set(now, x, y, static_cast<uint8_t>(now[static_cast<size_t>(y) * SCREEN_WIDTH + x] + 1));
      rowChanged[y] = true;
    }
    changes.Take(now.data());
    const std::vector<PixelRect> rects = HandOver(changes);
    ASSERT_LE(rects.size(), static_cast<size_t>(ScreenChanges::MAX_RECTS));
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < SCREEN_WIDTH; ++x) {
        const size_t at = static_cast<size_t>(y) * SCREEN_WIDTH + x;
        if (now[at] != before[at]) {
          ASSERT_TRUE(Covered(rects, x, y)) << x << "," << y << " round " << round;
        }
      }
    }
    int lastBottom = -1;
    for (const PixelRect& r : rects) {
      EXPECT_TRUE(rowChanged[r.y] && rowChanged[r.y + r.h - 1]) << "round " << round;
      EXPECT_GT(r.y, lastBottom) << "round " << round;
      lastBottom = r.y + r.h - 1;
    }
  }
}

}  // namespace
}  // namespace zelk::platform
