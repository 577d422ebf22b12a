// The game's icon at the desktop's sizes (and the web page's 192 and 512):
// square, transparent outside its rounded corners, and at every size, 16
// pixels too, a red car in the middle standing out from the road and the
// grass around it.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "headless_fixture.h"

namespace zelk::testing {
namespace {

struct Rgba {
  int size = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * size + x) * 4]; }
};

Rgba ReadIcon(int size) {
  const std::string path =
      (GameDataDir() / "icons" / ("zelk-racing-" + std::to_string(size) + ".png")).string();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(size)) << path;
  EXPECT_EQ(image.height, static_cast<png_uint_32>(size)) << path;
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << path << " has no transparency";
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return Rgba{};
  out.size = static_cast<int>(image.width);
  return out;
}

bool Red(const uint8_t* p) { return p[3] == 255 && p[0] > 140 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }

TEST(Icon, EverySizeShowsTheRedCarInTheMiddle) {
  for (const int size : {16, 32, 48, 64, 128, 192, 256, 512}) {
    SCOPED_TRACE(size);
    const Rgba icon = ReadIcon(size);
    ASSERT_EQ(icon.size, size);
    // The corners are see-through (a rounded edge may touch the corner
    // pixel of the smallest), the edges' middles are not.
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_LT(icon.At(x, y)[3], 64) << x << "," << y;
    }
    EXPECT_EQ(icon.At(size / 2, 0)[3], 255);
    EXPECT_EQ(icon.At(0, size / 2)[3], 255);
    // The middle third is mostly the car's red; the outer ring is not.
    int middle = 0, middleRed = 0, outer = 0, outerRed = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const bool inMiddle = x >= size / 3 && x < 2 * size / 3 && y >= size / 3 && y < 2 * size / 3;
        const bool inRing = x < size / 6 || x >= size - size / 6 || y < size / 6 || y >= size - size / 6;
        middle += inMiddle, middleRed += inMiddle && Red(icon.At(x, y));
        outer += inRing, outerRed += inRing && Red(icon.At(x, y));
      }
    }
    EXPECT_GE(middleRed * 2, middle) << middleRed << " of " << middle << " red in the middle";
    EXPECT_LE(outerRed * 10, outer) << outerRed << " of " << outer << " red in the outer ring";
  }
}

}  // namespace
}  // namespace zelk::testing
