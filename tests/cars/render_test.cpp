// Both cars at 0, 45, 90, 180 and 270 degrees on every track, written as
// PNG pictures (enlarged, whole and close up) to $ZELK_RENDER_DIR when it is set, to
// look at. Without it the pictures are made and checked, but not kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "platform/pictures/frame_dump.h"
#include "platform/pictures/png_writer.h"
#include "race/race_phases.h"
#include "synthetic_track.h"

namespace zelk::testing {
namespace {

constexpr int ANGLES[5] = {0, 45, 90, 180, 270};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tracks to draw on: the one made here and the shipped ones that exist.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Tracks() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> tracks = {{"oval", SyntheticTrack()}};
  for (int n = 1; n <= 3; ++n) {
    const auto path = GameDataDir() / ("bana" + std::to_string(n) + ".lev");
    if (std::filesystem::exists(path)) tracks.push_back({"bana" + std::to_string(n), ReadFile(path)});
  }
  return tracks;
}

struct Region {
  int x, y, width, height, zoom;
};
constexpr Region WHOLE = {0, 0, 320, 200, 3};
constexpr Region CLOSE_UP = {24, 70, 296, 62, 6};  // the two rows of cars

void WriteZoomed(const std::filesystem::path& path, const uint8_t* screen, const uint8_t* palette, Region r) {
  std::vector<uint8_t> rgb(320 * 200 * 3);
  platform::ScreenToRgb(screen, palette, rgb.data());
  const int w = r.width * r.zoom, h = r.height * r.zoom;
  std::vector<uint8_t> big(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int from = ((r.y + y / r.zoom) * 320 + r.x + x / r.zoom) * 3;
      for (int c = 0; c < 3; ++c) big[(static_cast<size_t>(y) * w + x) * 3 + c] = rgb[from + c];
    }
  }
  ASSERT_TRUE(platform::WritePng(path.string(), w, h, big.data()));
}

class RenderTest : public CarsTest {};

TEST_F(RenderTest, BothCarsAtFiveAnglesOnEveryTrack) {
  const char* dir = std::getenv("ZELK_RENDER_DIR");
  for (auto& [name, file] : Tracks()) {
    ASSERT_EQ(file.size(), static_cast<size_t>(gfx::TRACK_FILE_SIZE)) << name;
    Background() = file;
    gfx::BackgroundBuffer = Background().data();
    std::memcpy(Screen(), file.data(), 64000);
    for (int i = 0; i < 5; ++i) {
      for (int k = 1; k <= 2; ++k) {
        DrawCar(static_cast<int16_t>(40 + 60 * i), static_cast<int16_t>(k == 1 ? 80 : 120), ANGLES[i], k);
      }
    }
    // Every car is there in its own colours.
    int red = 0, yellow = 0;
    for (int i = 0; i < 64000; ++i) {
      red += Screen()[i] >= 3 && Screen()[i] <= 12 && file[i] != Screen()[i];
      yellow += Screen()[i] >= 35 && Screen()[i] <= 47 && file[i] != Screen()[i];
    }
    EXPECT_GT(red, 5 * 40) << name;
    EXPECT_GT(yellow, 5 * 40) << name;
    if (!dir) continue;
    const std::filesystem::path out(dir);
    WriteZoomed(out / ("cars-" + name + ".png"), Screen(), file.data() + 64000, WHOLE);
    WriteZoomed(out / ("cars-" + name + "-close.png"), Screen(), file.data() + 64000, CLOSE_UP);
  }
}

}  // namespace
}  // namespace zelk::testing
