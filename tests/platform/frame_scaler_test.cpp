// The screen scaled into a window: where it goes, that every pixel shows the
// right source pixel, and that an update draws and reports only what changed.
#include "platform/pictures/frame_scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zelk::platform {
namespace {

TEST(Letterbox, FitsThePictureCentredInItsShape) {
  struct Case {
    int w, h;
    bool square;
    PixelRect view;
  };
  const Case cases[] = {
      {1280, 960, false, {0, 0, 1280, 960}},
      {1920, 1080, false, {240, 0, 1440, 1080}},
      {1000, 1000, false, {0, 125, 1000, 750}},
      {320, 200, true, {0, 0, 320, 200}},
      {1920, 1080, true, {96, 0, 1728, 1080}},
      {640, 480, true, {0, 40, 640, 400}},
      {0, 480, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PixelRect v = Letterbox(c.w, c.h, c.square);
    EXPECT_EQ(v.x, c.view.x) << c.w << "x" << c.h;
    EXPECT_EQ(v.y, c.view.y) << c.w << "x" << c.h;
    EXPECT_EQ(v.w, c.view.w) << c.w << "x" << c.h;
    EXPECT_EQ(v.h, c.view.h) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, FirstWindowIsAWholeMultipleThatFits) {
  EXPECT_EQ(InitialWindowSize(1920, 1000, false, 0).w, 1280);  // 4 x 320x240
  EXPECT_EQ(InitialWindowSize(1920, 1000, false, 0).h, 960);
  EXPECT_EQ(InitialWindowSize(1920, 1000, true, 0).w, 1600);  // 5 x 320x200
  EXPECT_EQ(InitialWindowSize(1920, 1000, true, 0).h, 1000);
  EXPECT_EQ(InitialWindowSize(300, 200, false, 0).w, 320);    // never less than 1x
  EXPECT_EQ(InitialWindowSize(1920, 1000, false, 2).h, 480);  // --scale 2
}

// A target of w x h pixels with its own row stride, kept with a border of
// guard pixels that must never be written.
struct Target {
  Target(int w, int h) : w(w), h(h), stride(w + 3), pixels(static_cast<size_t>(stride) * h, GUARD) {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
  static constexpr uint32_t GUARD = 0xDEADBEEF;
  int w, h, stride;
  std::vector<uint32_t> pixels;
};

constexpr PixelLayout RGBA{24, 16, 8, 0xFF};

uint32_t Colour(const uint8_t* palette, uint8_t index) {
  auto level = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  const uint8_t* e = palette + 3 * index;
  return level(e[0]) << 24 | level(e[1]) << 16 | level(e[2]) << 8 | 0xFF;
}

// Every pixel of the target against the nearest source pixel, borders black.
void ExpectShows(const Target& t, const FrameScaler& s, const uint8_t* screen, const uint8_t* palette) {
  const PixelRect v = s.View();
  int wrong = 0;
  for (int y = 0; y < t.h; ++y) {
    for (int x = 0; x < t.w; ++x) {
      uint32_t want = 0xFF;
      if (x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h) {
        const int sx = (x - v.x) * SCREEN_WIDTH / v.w;
        const int sy = (y - v.y) * SCREEN_HEIGHT / v.h;
        want = Colour(palette, screen[sy * SCREEN_WIDTH + sx]);
      }
      if (t.At(x, y) != want && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
    for (int x = t.w; x < t.stride; ++x) ASSERT_EQ(t.At(x, y), Target::GUARD) << "past row " << y;
  }
  EXPECT_EQ(wrong, 0);
}

struct Picture {
  Picture() : screen(SCREEN_BYTES), palette(PALETTE_BYTES) {
    std::mt19937 random(7);
    for (auto& p : screen) p = static_cast<uint8_t>(random());
    for (auto& c : palette) c = static_cast<uint8_t>(random() % 64);
  }
  std::vector<uint8_t> screen, palette;
};

TEST(FrameScaler, ShowsEveryPixelNearestNeighbourAtAnySize) {
  const Picture p;
  for (auto [w, h, square] : {std::tuple{1280, 960, false},
                              {777, 555, false},
                              {1920, 1080, true},
                              {320, 240, false},
                              {200, 150, false}}) {
    Target t(w, h);
    FrameScaler s;
    s.SetTarget(t.pixels.data(), t.stride * 4, w, h, RGBA, square);
    const auto& changed = s.Update(p.screen.data(), p.palette.data());
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].w, w);
    EXPECT_EQ(changed[0].h, h);
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ExpectShows(t, s, p.screen.data(), p.palette.data());
  }
}

TEST(FrameScaler, DrawsAndReportsOnlyWhatChanged) {
  Picture p;
  Target t(1280, 960);
  FrameScaler s;
  s.SetTarget(t.pixels.data(), t.stride * 4, t.w, t.h, RGBA, false);
  s.Update(p.screen.data(), p.palette.data());
  EXPECT_TRUE(s.Update(p.screen.data(), p.palette.data()).empty());

  // One pixel at (10, 20): 4 x 4.8 target pixels; with another one on the
  // next row, one rectangle spanning both columns.
  p.screen[20 * 320 + 10] ^= 1;
  p.screen[21 * 320 + 12] ^= 1;
  const std::vector<PixelRect> changed = s.Update(p.screen.data(), p.palette.data());
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 40);
  EXPECT_EQ(changed[0].w, 12);
  EXPECT_EQ(changed[0].y, 96);
  EXPECT_EQ(changed[0].h, 10);
  ExpectShows(t, s, p.screen.data(), p.palette.data());

  // Two separate bands of rows (the title screen's scroller, a car): two
  // rectangles, and nothing else in the target touched.
  for (int y = 192; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p.screen[y * 320 + x] += 3;
  p.screen[100 * 320 + 319] += 1;
  std::fill(t.pixels.begin(), t.pixels.end(), Target::GUARD);
  const std::vector<PixelRect> bands = s.Update(p.screen.data(), p.palette.data());
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].y, 480);
  EXPECT_EQ(bands[0].x, 1276);
  EXPECT_EQ(bands[1].y, 922);
  EXPECT_EQ(bands[1].h, 38);
  EXPECT_EQ(bands[1].w, 1280);
  int touched = 0;
  for (uint32_t v : t.pixels) touched += v != Target::GUARD;
  EXPECT_EQ(touched, 4 * 5 + 1280 * 38);
}

TEST(FrameScaler, ANewPaletteRedrawsThePictureAndInvalidateAllOfIt) {
  Picture p;
  Target t(1000, 1000);
  FrameScaler s;
  s.SetTarget(t.pixels.data(), t.stride * 4, t.w, t.h, RGBA, false);
  s.Update(p.screen.data(), p.palette.data());
  ExpectShows(t, s, p.screen.data(), p.palette.data());

  // A fade step: the whole picture, but not the black borders around it.
  const std::vector<uint32_t> before = t.pixels;
  std::fill(t.pixels.begin(), t.pixels.end(), Target::GUARD);
  p.palette[3 * p.screen[0]] ^= 63;
  const std::vector<PixelRect> faded = s.Update(p.screen.data(), p.palette.data());
  ASSERT_EQ(faded.size(), 1u);
  EXPECT_EQ(faded[0].x, s.View().x);
  EXPECT_EQ(faded[0].y, s.View().y);
  EXPECT_EQ(faded[0].w, s.View().w);
  EXPECT_EQ(faded[0].h, s.View().h);
  const PixelRect v = s.View();
  for (int y = 0; y < t.h; ++y) {
    for (int x = 0; x < t.w; ++x) {
      const bool inView = x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h;
      if (inView) continue;
      ASSERT_EQ(t.At(x, y), Target::GUARD) << "border pixel " << x << "," << y;
      t.pixels[static_cast<size_t>(y) * t.stride + x] = before[static_cast<size_t>(y) * t.stride + x];
    }
  }
  ExpectShows(t, s, p.screen.data(), p.palette.data());

  std::fill(t.pixels.begin(), t.pixels.end(), Target::GUARD);
  s.Invalidate();  // the window was uncovered
  const std::vector<PixelRect> all = s.Update(p.screen.data(), p.palette.data());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].w, t.w);
  EXPECT_EQ(all[0].h, t.h);
  ExpectShows(t, s, p.screen.data(), p.palette.data());
}

// Two buffers drawn into in turn, only what each Update reports sent from
// the one it drew into (as the window's two shared images are): the window
// they are sent to shows the screen after every frame, though neither
// buffer holds the whole picture.
TEST(FrameScaler, BuffersDrawnInTurnShowTheScreenWhereTheirReportsAreSent) {
  Picture p;
  Target window(777, 600);
  Target buffers[2] = {Target(777, 600), Target(777, 600)};
  FrameScaler s;
  s.SetTarget(buffers[0].pixels.data(), buffers[0].stride * 4, window.w, window.h, RGBA, false);
  auto send = [&](const Target& from, const std::vector<PixelRect>& rects) {
    for (const PixelRect& r : rects) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
          window.pixels[static_cast<size_t>(y) * window.stride + x] = from.At(x, y);
        }
      }
    }
  };
  send(buffers[0], s.Update(p.screen.data(), p.palette.data()));
  std::mt19937 random(5);
  for (int frame = 1; frame <= 12; ++frame) {
    Target& into = buffers[frame % 2];
    s.SetPixels(into.pixels.data());
    for (int k = 0; k < 40; ++k) p.screen[random() % SCREEN_BYTES] = static_cast<uint8_t>(random());
    if (frame == 5) p.palette[3 * p.screen[100]] ^= 21;  // a fade step
    if (frame == 8) s.Invalidate();
    // Drawn ahead, then again at the moment it is sent: both sets go.
    std::vector<PixelRect> rects = s.Update(p.screen.data(), p.palette.data());
    p.screen[random() % SCREEN_BYTES] ^= 1;
    const std::vector<PixelRect>& late = s.Update(p.screen.data(), p.palette.data());
    rects.insert(rects.end(), late.begin(), late.end());
    send(into, rects);
    SCOPED_TRACE("frame " + std::to_string(frame));
    ExpectShows(window, s, p.screen.data(), p.palette.data());
  }
}

TEST(FrameScaler, RandomChangesLeaveNoStalePixels) {
  Picture p;
  Target t(777, 555);
  FrameScaler s;
  s.SetTarget(t.pixels.data(), t.stride * 4, t.w, t.h, RGBA, false);
  s.Update(p.screen.data(), p.palette.data());
  std::mt19937 random(11);
  for (int frame = 0; frame < 20; ++frame) {
    for (int k = 0; k < 50; ++k) p.screen[random() % SCREEN_BYTES] = static_cast<uint8_t>(random());
    s.Update(p.screen.data(), p.palette.data());
  }
  ExpectShows(t, s, p.screen.data(), p.palette.data());
}

TEST(FrameScaler, ConvertsSixBitLevelsToFullRange) {
  std::vector<uint8_t> screen(SCREEN_BYTES, 1);
  std::vector<uint8_t> palette(PALETTE_BYTES, 0);
  palette[3] = 63, palette[4] = 32, palette[5] = 1;
  Target t(320, 200);
  FrameScaler s;
  s.SetTarget(t.pixels.data(), t.stride * 4, t.w, t.h, PixelLayout{16, 8, 0, 0xFF000000}, true);
  s.Update(screen.data(), palette.data());
  EXPECT_EQ(t.At(0, 0), 0xFFFF8204u);
}

}  // namespace
}  // namespace zelk::platform
