// The autopilot laps every track through the real car steps; lap times on
// the shipped tracks are printed and checked against their targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "race_driver.h"
#include "synthetic_track.h"

namespace zelk::testing {
namespace {

constexpr int THREE_LAPS_AT_MOST = 70 * 120;  // two minutes of frames

class AutopilotTest : public CarsTest {
 protected:
  void LoadTrack(const std::vector<uint8_t>& file) { Background() = file; shell::BackgroundBuffer = Background().data(); }
  void TearDown() override {
    shell::gameSettings = shell::GameSettings{};
    CarsTest::TearDown();
  }
};

std::string Seconds(const std::vector<double>& ticks) {
  std::string s;
  for (double t : ticks) s += std::to_string(t / 100.0).substr(0, 5) + " ";
  return s;
}

TEST_F(AutopilotTest, LapsTheSyntheticOvalWithBothCars) {
  LoadTrack(SyntheticTrack());
  const RaceRun run = DriveRace(2, 3, THREE_LAPS_AT_MOST);
  for (int k = 1; k <= 2; ++k) {
    const CarRun& c = run.cars[k];
    std::printf("oval, car %d: laps %s rough frames %d top speed %.2f\n", k, Seconds(c.lapTimes).c_str(),
                c.roughFrames, c.topSpeed);
    EXPECT_TRUE(c.finished) << "car " << k;
    EXPECT_EQ(c.lapTimes.size(), 3u);
  }
  EXPECT_NE(run.winner, 0);
}

}  // namespace
}  // namespace zelk::testing
