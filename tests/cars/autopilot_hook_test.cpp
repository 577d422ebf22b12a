// The autopilot at the keyboard: keys pressed and released from the
// retrace while a race runs, only on changes, recorded like a player's, and
// all let go when the race is over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cars_fixture.h"
#include "platform/input_script.h"
#include "race/autopilot.h"
#include "race/race_loop.h"
#include "race_driver.h"
#include "synthetic_track.h"

namespace zelk::testing {
namespace {

class AutopilotHookTest : public CarsTest {
 protected:
  void SetUp() override {
    CarsTest::SetUp();
    platform::MachineConfig config;
    config.recordFile = (dir_.Path() / "race.rec").string();
    gfx::ReleaseCarTextures();
    Boot(config);
    ASSERT_TRUE(gfx::InitGraphics());
    dev::InstallKeyboard();
    Background() = SyntheticTrack();
    gfx::BackgroundBuffer = Background().data();
    race::ReadTrackData(gfx::BackgroundBuffer);
    SetUpRaceCar(race::cars[1], race::trackData.car1StartX, race::trackData.car1StartY);
    SetUpRaceCar(race::cars[2], race::trackData.car2StartX, race::trackData.car2StartY);
    core::gameSettings.players = 1;
  }
  void TearDown() override {
    race::racing = false;
    race::EngageAutopilot(false, false);
    core::gameSettings = core::GameSettings{};
    CarsTest::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) gfx::WaitRetrace();
  }
  std::string Record() {
    Boot(platform::MachineConfig{});  // closes the record file
    std::ifstream in(dir_.Path() / "race.rec");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  TempDir dir_;
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AutopilotHookTest, PressesOnlyWhileRacingAndOnlyOnChanges) {
  race::EngageAutopilot(true, true);
  Frames(5);  // not racing yet: nothing pressed
  EXPECT_EQ(dev::KeyDown[race::cars[1].keyAccelerate], 0);
  race::racing = true;
  Frames(5);  // the car stands on the grid, facing its way: full throttle
  EXPECT_EQ(dev::KeyDown[race::cars[1].keyAccelerate], 1);
  for (uint16_t key : {race::cars[2].keyLeft, race::cars[2].keyRight, race::cars[2].keyAccelerate,
                       race::cars[2].keyBrake, race::cars[2].keyReverse}) {
    EXPECT_EQ(dev::KeyDown[key], 0) << "car 2 does not race alone";
  }
  race::racing = false;
  Frames(2);
  EXPECT_EQ(dev::KeyDown[race::cars[1].keyAccelerate], 0);

  const std::string record = Record();
  const std::string a = platform::KeyName(dev::KEY_A);
  EXPECT_EQ(Count(record, "down " + a), 1) << record;
  EXPECT_EQ(Count(record, "up " + a), 1) << record;
}

}  // namespace
}  // namespace zelk::testing
