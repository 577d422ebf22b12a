// The cars' outlines (outline = on): a light line round each car on the
// road beside it, drawn over the frame and gone without a trace; and a race
// with them runs exactly as one without, frame for frame, checksum and
// screen alike, so that a replay made with either plays with the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cars_fixture.h"
#include "race/race_state.h"
#include "race_driver.h"

namespace zelk::testing {
namespace {

using CarOutlineTest = CarsTest;

constexpr uint8_t OUTLINE = 15;

TEST_F(CarOutlineTest, OutlinesShowRoundEachCarAndGoWithoutATrace) {
  gfx::carOutline = true;
  // The two cars side by side, nearly touching.
  DrawCar(150, 100, 0, 1);
  DrawCar(150, 110, 0, 2);
  const std::vector<uint8_t> drawn(Screen(), Screen() + gfx::SCREEN_BYTES);
  gfx::DrawCarOutlines();
  int outlined = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int at = y * 320 + x;
      if (Screen()[at] == drawn[at]) continue;
      ++outlined;
      EXPECT_EQ(Screen()[at], OUTLINE);
      EXPECT_EQ(drawn[at], GROUND) << "an outline over a car at " << x << "," << y;
      auto car = [&](int dx, int dy) { return drawn[(y + dy) * 320 + x + dx] != GROUND; };
      EXPECT_TRUE(car(-1, 0) || car(1, 0) || car(0, -1) || car(0, 1))
          << "not beside a car: " << x << "," << y;
    }
  }
  EXPECT_GT(outlined, 40);
  gfx::EraseCarOutlines();
  EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), Screen()));
  gfx::carOutline = false;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Frames {
  std::vector<uint64_t> hashes;
  std::vector<uint8_t> screen;
};

// Two autopilots racing three laps, every frame's checksum.
Frames RaceWith(bool outline) {
  gfx::carOutline = outline;
  SetTestRace(2, 3);
  race::EngageAutopilot(true, true);
  Frames f;
  {
    race::RaceRunner runner;
    for (int frame = 0; frame < 70 * 120; ++frame) {
      const bool on = runner.RunWithDrivers();
      f.hashes.push_back(race::HashRace(race::CaptureRace(runner.Race())));
      if (!on) break;
    }
  }
  f.screen.assign(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
  race::ReleaseDrivers();
  race::EngageAutopilot(false, false);
  gfx::carOutline = false;
  return f;
}

TEST_F(CarOutlineTest, ARaceRunsTheSameWithOutlinesOnOrOff) {
  const auto path = GameDataDir() / "bana1.lev";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const std::vector<uint8_t> track = ReadFile(path);
  LoadTrack(track);
  const Frames off = RaceWith(false);
  LoadTrack(track);  // the skid marks of the first race go
  const Frames on = RaceWith(true);
  ASSERT_GT(off.hashes.size(), 1000u);
  ASSERT_EQ(off.hashes.size(), on.hashes.size());
  for (size_t i = 0; i < off.hashes.size(); ++i) ASSERT_EQ(off.hashes[i], on.hashes[i]) << "frame " << i;
  EXPECT_TRUE(off.screen == on.screen);
}

}  // namespace
}  // namespace zelk::testing
