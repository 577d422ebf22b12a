// The computer drivers on the shipped tracks, in the game's own racing
// frames: their decisions allocate nothing, a rival is never stuck off the
// road or against the screen's edge, and a rival's race repeats from its
// seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_runner.h"
#include "race/rival.h"
#include "tests/support/counting_new.h"

namespace zelk::testing {
namespace {

using race::Driver;

constexpr Driver ALL_DRIVERS[] = {Driver::Autopilot, Driver::Rookie, Driver::Pro, Driver::Ace};
constexpr int THREE_SECONDS = 210;  // frames
constexpr int ON_ROAD_FRAMES = 18;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Car 2 on a shipped track in the game's own racing frames, its driver the
// only one at a wheel: the autopilot beside a second player who holds no
// key, or a rival in a one-player race (car 1 stands on the grid). Each
// frame the drivers decide from the state the last frame left, then the
// cars are drawn (a nose samples the ground), moved, tested against the
// lines and erased.
class DriversTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_TRUE(gfx::InitGraphics());
    race::SetDefaultKeys();
    core::gameSettings = core::GameSettings{};
    core::gameSettings.laps = 9;
  }
  void TearDown() override {
    runner_.reset();
    race::ReleaseDrivers();
    race::EngageAutopilot(false, false);
    gfx::ReleaseCarTextures();
    gfx::BackgroundBuffer = nullptr;
    core::gameSettings = core::GameSettings{};
    HeadlessTest::TearDown();
  }
  void Load(int track) {
    track_ = ReadFile(GameDataDir() / ("bana" + std::to_string(track) + ".lev"));
    ASSERT_EQ(track_.size(), static_cast<size_t>(gfx::TRACK_FILE_SIZE)) << "track " << track;
  }
  // A race of `driver` at car 2 from `seed`, on the track as loaded (a race
  // before it left its skid marks in the picture), with car 2 on the grid
  // or where `placed` sets it down.
  void Start(Driver driver, std::optional<race::CarPlacement> placed = std::nullopt, uint32_t seed = 1) {
    runner_.reset();
    core::gameSettings.players = driver == Driver::Autopilot ? 2 : 1;
    core::gameSettings.rival = race::LevelOf(driver);
    race::EngageAutopilot(false, driver == Driver::Autopilot);
    ASSERT_EQ(race::DriverOf(2), driver);
    picture_ = track_;
    gfx::BackgroundBuffer = picture_.data();
    race::ResetRivals();
    core::Randomize(seed);
    if (placed) {
      runner_.emplace(*placed);
    } else {
      runner_.emplace();
    }
  }
  void Frame() { runner_->RunWithDrivers(); }
  // The frame's decisions alone are counted.
  void FrameCountingDecisions() {
    race::CarInput inputs[3];
    zelk::testing::countingAllocations = true;
    runner_->DriversInputs(inputs);
    zelk::testing::countingAllocations = false;
    runner_->Run(inputs);
  }
  // Car 2 as the frames have left it, and its nose on rough ground as its
  // last draw found it.
  const race::Car& Car2() const { return runner_->Race().cars[2]; }
  bool NoseOffRoad() const { return gfx::IsRoughGround(runner_->Race().noseColour[2]); }
  bool RoughAt(int x, int y) const {
    return gfx::IsRoughGround(track_[std::clamp(y, 0, 199) * 320 + std::clamp(x, 0, 319)]);
  }

 private:
  std::vector<uint8_t> track_;
  std::vector<uint8_t> picture_;
  std::optional<race::RaceRunner> runner_;
};

TEST_F(DriversTest, DecidingAllocatesNothing) {
  for (int track = 1; track <= 3; ++track) {
    Load(track);
    for (Driver driver : ALL_DRIVERS) {
      Start(driver);
      zelk::testing::allocationsCounted = 0;
      for (int f = 0; f < 2000; ++f) FrameCountingDecisions();
      EXPECT_GT(Car2().lapCount, 0) << "track " << track << ", " << race::DriverWord(driver);
      EXPECT_GT(Car2().lastLapTime, 500) << "a timed lap, track " << track;
      EXPECT_EQ(zelk::testing::allocationsCounted, 0u)
          << "track " << track << ", " << race::DriverWord(driver);
    }
  }
}

// Rough ground a few pixels from the road, all round each track: the rival
// set down there pointing away from the road is back on it within 3 s.
TEST_F(DriversTest, ARivalOffTheRoadIsBackOnItWithinThreeSeconds) {
  for (int track = 1; track <= 3; ++track) {
    Load(track);
    int spots = 0;
    int slowest = 0;
    for (int y = 8; y < 192; y += 11) {
      for (int x = 8; x < 312; x += 13) {
        if (!RoughAt(x, y)) continue;
        // The nearest road within 9 pixels, and the way to it.
        int bestDistance = 100, towardX = 0, towardY = 0;
        for (int dy = -9; dy <= 9; ++dy) {
          for (int dx = -9; dx <= 9; ++dx) {
            const int d = std::max(std::abs(dx), std::abs(dy));
            if (d < bestDistance && !RoughAt(x + dx, y + dy)) bestDistance = d, towardX = dx, towardY = dy;
          }
        }
        if (bestDistance < 4 || bestDistance > 9) continue;
        const double away = std::atan2(-towardY / gfx::VERTICAL_SCALE, -towardX) / gfx::DEG_TO_RAD;
        for (Driver level : {Driver::Rookie, Driver::Pro, Driver::Ace}) {
          Start(level, race::CarPlacement{2, static_cast<double>(x), static_cast<double>(y), away});
          // Back on it: the nose on the road (the car runs at its full
          // pace again) for a quarter of a second on end.
          int frames = 0;
          int onRoad = 0;
          for (; frames < THREE_SECONDS && onRoad < ON_ROAD_FRAMES; ++frames) {
            Frame();
            onRoad = NoseOffRoad() ? 0 : onRoad + 1;
          }
          slowest = std::max(slowest, frames);
          EXPECT_LT(frames, THREE_SECONDS) << "track " << track << " from (" << x << ", " << y << ") facing "
                                           << away << ", " << race::DriverWord(level);
        }
        ++spots;
      }
    }
    std::printf("track %d: back on the road from %d spots in the rough, the slowest in %d frames\n", track,
                spots, slowest);
    EXPECT_GE(spots, 4) << "track " << track;
  }
}

// Against the screen's edge, nose first: it turns away within 3 s.
TEST_F(DriversTest, ARivalAgainstTheEdgeTurnsAwayWithinThreeSeconds) {
  struct Edge {
    double x, y, facing;
    const char* name;
  };
  const Edge edges[] = {
      {320, 60, 0, "right"}, {0, 140, 180, "left"}, {100, 0, 270, "top"}, {220, 200, 90, "bottom"}};
  for (int track = 1; track <= 3; ++track) {
    Load(track);
    for (const Edge& e : edges) {
      Start(Driver::Pro, race::CarPlacement{2, e.x, e.y, e.facing});
      int frames = 0;
      for (; frames < THREE_SECONDS; ++frames) {
        const race::Car& c = Car2();
        if (std::hypot(c.x - e.x, (c.y - e.y) / gfx::VERTICAL_SCALE) >= 5) break;
        Frame();
      }
      EXPECT_LT(frames, THREE_SECONDS) << "track " << track << ", " << e.name << " edge";
    }
  }
}

// The same seed, the same race to the frame; another seed, other mistakes.
TEST_F(DriversTest, ARivalsRaceRepeatsFromItsSeed) {
  Load(2);
  auto drive = [&](uint32_t seed) {
    Start(Driver::Rookie, std::nullopt, seed);
    std::vector<double> trace;
    for (int f = 0; f < 3000; ++f) {
      Frame();
      trace.push_back(Car2().x);
      trace.push_back(Car2().y);
    }
    return trace;
  };
  const std::vector<double> first = drive(5);
  EXPECT_EQ(drive(5), first);
  EXPECT_NE(drive(6), first);
}

}  // namespace
}  // namespace zelk::testing
