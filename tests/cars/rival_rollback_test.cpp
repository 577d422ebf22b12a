// A race put back to an earlier frame puts its computer drivers back too:
// an ace rival (and the autopilot beside it) decides the frames after the
// restore exactly as it decided them the first time, so a rollback or a
// ghost run again meets the same rival. The race reads its own set-up, not
// the settings, and putting it back never writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cars_fixture.h"
#include "race/race_state.h"
#include "race_driver.h"

namespace zelk::testing {
namespace {

using RivalRollbackTest = CarsTest;

struct Frames {
  std::vector<uint64_t> hashes;  // after each frame from the restore on
  std::vector<uint8_t> screen;
};

Frames RunOn(race::RaceRunner& runner, int frames) {
  Frames run;
  for (int f = 0; f < frames; ++f) {
    runner.RunWithDrivers();
    run.hashes.push_back(race::HashRace(race::CaptureRace(runner.Race())));
  }
  run.screen.assign(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
  return run;
}

TEST_F(RivalRollbackTest, ARaceRestoredMidRaceRunsOnAsTheUninterruptedRace) {
  const auto path = GameDataDir() / "bana2.lev";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  LoadTrack({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  SetTestRace(1, 3);
  core::gameSettings.rival = core::RivalLevel::Ace;
  race::EngageAutopilot(true, false);
  {
    race::RaceRunner runner;
    // Far enough in for the rival to have begun its mistakes and the
    // autopilot to have passed targets.
    for (int f = 0; f < 900; ++f) runner.RunWithDrivers();
    const race::RaceState saved = race::CaptureRace(runner.Race());
    const Frames straight = RunOn(runner, 700);
    // The player changes the settings meanwhile: the race runs on its own
    // set-up, and putting it back leaves the player's settings alone.
    core::gameSettings.laps = 7;
    core::gameSettings.lakrisOn = false;
    core::gameSettings.rival = core::RivalLevel::Rookie;
    for (int detour : {1, 250, 700}) {
      race::RestoreRace(runner.Race(), saved);
      EXPECT_EQ(core::gameSettings.laps, 7);
      EXPECT_FALSE(core::gameSettings.lakrisOn);
      EXPECT_EQ(core::gameSettings.rival, core::RivalLevel::Rookie);
      // The drivers race on to somewhere else first: their state moves on.
      for (int f = 0; f < detour; ++f) runner.RunWithDrivers();
      race::RestoreRace(runner.Race(), saved);
      const Frames again = RunOn(runner, 700);
      ASSERT_EQ(again.hashes.size(), straight.hashes.size());
      for (size_t i = 0; i < straight.hashes.size(); ++i)
        ASSERT_EQ(again.hashes[i], straight.hashes[i]) << "after a detour of " << detour << ", frame " << i;
      EXPECT_TRUE(again.screen == straight.screen) << "after a detour of " << detour;
    }
  }
  race::ReleaseDrivers();
  race::EngageAutopilot(false, false);
}

}  // namespace
}  // namespace zelk::testing
