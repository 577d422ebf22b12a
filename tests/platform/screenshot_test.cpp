// F12's two pictures: the screen pixel for pixel in its true colours, and
// the picture at the size and shape the window shows it.
#include "platform/pictures/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <random>
#include <vector>

#include "headless_fixture.h"
#include "platform/pictures/frame_dump.h"
#include "platform/machine/machine.h"

namespace zelk::platform {
namespace {

// A picture read back from disk, three bytes a pixel in rows without padding; 0 by 0 means that it
// could not be read, which the size checks then report.
struct Image {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> rgb;
};

Image ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // The format goes between the two libpng calls: PNG_IMAGE_SIZE depends on it, and it makes the
  // reader give RGB whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Image{};
  out.w = static_cast<int>(image.width);
  out.h = static_cast<int>(image.height);
  return out;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed gives the same screen and palette on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t& p : screen) p = static_cast<uint8_t>(random());
    // Colour parts stay in 0..63, the six bits of a VGA palette.
    for (uint8_t& c : palette) c = static_cast<uint8_t>(random() % 64);
  }
  // The colour the display gives the screen's pixel (x, y).
  void ExpectPixel(const Image& image, int ix, int iy, int x, int y) const {
    // Three palette bytes a colour: a screen byte of 10 takes bytes 30 to 32.
    const uint8_t* entry = palette + 3 * screen[y * SCREEN_WIDTH + x];
    const uint8_t* got = image.rgb.data() + 3 * (static_cast<size_t>(iy) * image.w + ix);
    for (int c = 0; c < 3; ++c) {
      // A failed ASSERT leaves only this helper, at the first wrong colour part; the caller's
      // loops go on to their next pixel.
      ASSERT_EQ(got[c], Level8(entry[c])) << "picture pixel " << ix << "," << iy << " from " << x << "," << y;
    }
  }
  testing::TempDir dir;
  uint8_t screen[SCREEN_BYTES] = {};
  uint8_t palette[PALETTE_BYTES] = {};
};

TEST_F(ScreenshotTest, WritesTheScreenAndThePictureAsShown) {
  struct Case {
    int w, h;
    bool square;
    int shownW, shownH;
  };
  // Unless pixels are square the picture is fitted as 4:3, so 1000 by 1000 gives 1000 by 750. The
  // last two cases fall back to four times the screen's width, 1280, with a height of 960 or, for
  // square pixels, 800.
  const Case cases[] = {
      {1280, 960, false, 1280, 960},   // the window's view, 4:3
      {1000, 1000, false, 1000, 750},  // any size: the picture in it
      {960, 600, true, 960, 600},      // square pixels
      {0, 0, false, 1280, 960},        // no window to take the size from
      {100, 60, true, 1280, 800},      // a tiny one
  };
  int n = 0;
  for (const Case& c : cases) {
    // A stamp of its own for each case, since a name already in the folder would get a number
    // added.
    const std::string stamp = "zelk-test-" + std::to_string(++n);
    const auto files = WriteScreenshot(dir.Path().string(), stamp, screen, palette, c.w, c.h, c.square);
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->screen, stamp + "-320x200.png");
    EXPECT_EQ(files->shown, stamp + "-" + std::to_string(c.shownW) + "x" + std::to_string(c.shownH) + ".png");
    const Image small = ReadPng(dir.Path() / files->screen);
    ASSERT_EQ(small.w, SCREEN_WIDTH);
    ASSERT_EQ(small.h, SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; y += 7) {
      for (int x = 0; x < SCREEN_WIDTH; x += 3) ExpectPixel(small, x, y, x, y);
    }
    const Image big = ReadPng(dir.Path() / files->shown);
    ASSERT_EQ(big.w, c.shownW);
    ASSERT_EQ(big.h, c.shownH);
    for (int y = 0; y < big.h; y += 13) {
      for (int x = 0; x < big.w; x += 11) {
        // The nearest screen pixel, rounded down: in the 1280 by 960 picture, x 11 comes from 11 *
        // 320 / 1280 = 2 and y 13 from 13 * 200 / 960 = 2.
        ExpectPixel(big, x, y, x * SCREEN_WIDTH / big.w, y * SCREEN_HEIGHT / big.h);
      }
    }
    const std::string message = ScreenshotMessage(*files);
    EXPECT_NE(message.find(files->screen), std::string::npos) << message;
    EXPECT_NE(message.find(files->shown), std::string::npos) << message;
  }
}

// The same stamp twice stands in for two key presses within a second. The second pair takes "-2"
// after the stamp in both names, so its pictures still belong together.
TEST_F(ScreenshotTest, TwoInOneSecondGetNamesOfTheirOwn) {
  const auto first = WriteScreenshot(".", "zelk-same", screen, palette, 640, 480, false);
  const auto second = WriteScreenshot(".", "zelk-same", screen, palette, 640, 480, false);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->screen, "zelk-same-320x200.png");
  EXPECT_EQ(second->screen, "zelk-same-2-320x200.png");
  EXPECT_EQ(second->shown, "zelk-same-2-640x480.png");
  EXPECT_TRUE(std::filesystem::exists(second->shown));
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenGivesNothing) {
  // The temporary folder is there but "missing" inside it is not, and the result is an empty
  // optional.
  EXPECT_FALSE(
      WriteScreenshot((dir.Path() / "missing").string(), "zelk-x", screen, palette, 640, 480, false));
}

TEST(ScreenshotStamp, IsTheLocalTimeInTheName) {
  const std::string stamp = ScreenshotStamp();
  // The length is checked first, so that reading index 13 below stays in range: 5 characters of
  // "zelk-" and 8 of the date put the second dash there.
  ASSERT_EQ(stamp.size(), std::string("zelk-YYYYMMDD-HHMMSS").size()) << stamp;
  EXPECT_EQ(stamp.substr(0, 5), "zelk-");
  EXPECT_EQ(stamp[13], '-');
}

}  // namespace
}  // namespace zelk::platform
