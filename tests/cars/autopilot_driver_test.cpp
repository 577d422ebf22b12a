// The autopilot in the driver's seat: it fills the controls of the cars it
// drives from the second racing frame on, leaves the others' keys alone,
// and never touches the keyboard, so nothing of it is recorded as keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cars_fixture.h"
#include "race/autopilot.h"
#include "race/drivers.h"
#include "race/race_phases.h"
#include "race_driver.h"
#include "synthetic_track.h"

namespace zelk::testing {
namespace {

class AutopilotDriverTest : public CarsTest {
 protected:
  void SetUp() override {
    CarsTest::SetUp();
    Background() = SyntheticTrack();
    gfx::BackgroundBuffer = Background().data();
    race::PutCarsOnGrid(race_);
  }
  void TearDown() override {
    race::EngageAutopilot(false, false);
    core::gameSettings = core::GameSettings{};
    CarsTest::TearDown();
  }
  // What the cars' drivers give in `frame` when car 1's keyboard holds
  // ACCELERATE and car 2's LEFT.
  void Drive(uint32_t frame, race::CarInput inputs[3]) {
    inputs[1] = race::CarInput{.accelerate = true};
    inputs[2] = race::CarInput{.left = true};
    race::DriveByComputer(race_, frame, inputs);
  }
  race::RaceState race_;
};

TEST_F(AutopilotDriverTest, TakesTheWheelOfTheCarsItDrivesFromTheSecondFrame) {
  const race::CarInput keys1{.accelerate = true};
  const race::CarInput keys2{.left = true};
  race::CarInput inputs[3];

  // Not engaged: the keyboard drives.
  Drive(5, inputs);
  EXPECT_EQ(inputs[1], keys1);
  EXPECT_EQ(inputs[2], keys2);

  // One player (the race's set-up says so): only car 1 is its; it holds nothing in the first frame, then
  // stands on the grid facing its way and goes flat out.
  race::EngageAutopilot(true, true);
  race_.players = 1;
  Drive(0, inputs);
  EXPECT_EQ(inputs[1], race::CarInput{});
  EXPECT_EQ(inputs[2], keys2);
  Drive(1, inputs);
  EXPECT_EQ(inputs[1], (race::CarInput{.accelerate = true}));
  EXPECT_EQ(inputs[2], keys2) << "car 2 does not race alone";

  // Two players, car 2 only: car 1 is the player's again.
  race::EngageAutopilot(false, true);
  race_.players = 2;
  Drive(0, inputs);
  EXPECT_EQ(inputs[1], keys1);
  EXPECT_EQ(inputs[2], race::CarInput{});
  Drive(1, inputs);
  EXPECT_EQ(inputs[1], keys1);
  EXPECT_TRUE(inputs[2].accelerate);
  EXPECT_FALSE(inputs[2].reverse);

  for (int code = 0; code < 128; ++code) EXPECT_EQ(dev::KeyDown[code], 0) << "key " << code;
}

}  // namespace
}  // namespace zelk::testing
