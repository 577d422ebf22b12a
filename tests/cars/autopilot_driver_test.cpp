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
  race_.players = 1;
  race_.whoDrives.autopilot[1] = race_.whoDrives.autopilot[2] = true;
  Drive(0, inputs);
  EXPECT_EQ(inputs[1], race::CarInput{});
  EXPECT_EQ(inputs[2], keys2);
  Drive(1, inputs);
  EXPECT_EQ(inputs[1], (race::CarInput{.accelerate = true}));
  EXPECT_EQ(inputs[2], keys2) << "car 2 does not race alone";

  // Two players, car 2 only: car 1 is the player's again.
  race_.players = 2;
  race_.whoDrives.autopilot[1] = false;
  Drive(0, inputs);
  EXPECT_EQ(inputs[1], keys1);
  EXPECT_EQ(inputs[2], race::CarInput{});
  Drive(1, inputs);
  EXPECT_EQ(inputs[1], keys1);
  EXPECT_TRUE(inputs[2].accelerate);
  EXPECT_FALSE(inputs[2].reverse);

  for (int code = 0; code < 128; ++code) EXPECT_EQ(dev::KeyDown[code], 0) << "key " << code;
}

// Who drives comes from the race's own set-up: the far car of an online
// race keeps its own controls with the autopilot engaged for both, a demo
// has its two rivals whatever the settings say, a race set up without the
// autopilot keeps its players though the settings engage it now, and the
// settings alone know neither the far car nor the demo.
TEST_F(AutopilotDriverTest, TheRaceSaysWhoDrivesEachCar) {
  using race::Driver;
  struct Case {
    const char* what;
    int16_t players;
    race::WhoDrives who;
    Driver car1;
    Driver car2;
  };
  const Case cases[] = {
      {"two players", 2, {.autopilot = {false, true, true}}, Driver::Autopilot, Driver::Autopilot},
      {"the host's far car", 2, {.remoteCar = 2, .autopilot = {false, true, true}}, Driver::Autopilot,
       Driver::Remote},
      {"the joiner's far car", 2, {.remoteCar = 1, .autopilot = {false, true, true}}, Driver::Remote,
       Driver::Autopilot},
      {"a demo", 1, {.demo = true, .autopilot = {false, true, true}}, Driver::Pro, Driver::Ace},
      {"a race set up without it", 2, {}, Driver::Player, Driver::Player},
  };
  race::EngageAutopilot(true, true);
  core::gameSettings.players = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    race_.players = c.players;
    race_.whoDrives = c.who;
    EXPECT_EQ(race::DriverOf(race_, 1), c.car1);
    EXPECT_EQ(race::DriverOf(race_, 2), c.car2);
    race::CarInput inputs[3];
    Drive(1, inputs);
    // The far car's controls come from the other machine: nothing here takes its wheel.
    if (c.car1 == Driver::Remote) {
      EXPECT_EQ(inputs[1], (race::CarInput{.accelerate = true}));
    }
    if (c.car2 == Driver::Remote) {
      EXPECT_EQ(inputs[2], (race::CarInput{.left = true}));
    }
    EXPECT_EQ(race::DriverOf(1), Driver::Autopilot);
    EXPECT_EQ(race::DriverOf(2), Driver::None);
  }
}

}  // namespace
}  // namespace zelk::testing
