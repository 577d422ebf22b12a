// Races driven by the autopilot without the rest of the game: the game's
// own racing frames and clock (race/race_runner.h), from "GO!" on, with the
// autopilot at both wheels as the game puts it there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/car_rasterizer.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_loop.h"
#include "race/race_runner.h"

namespace zelk::testing {

struct CarRun {
  std::vector<double> lapTimes;  // ticks, lap 1 first
  bool finished = false;
  uint32_t finishTime = 0;
  int roughFrames = 0;  // frames that began with the nose on rough ground
  double topSpeed = 0;
};

// Lap times in ticks as seconds, "30.90 31.02 ".
inline std::string Seconds(const std::vector<double>& ticks) {
  std::string s;
  char text[32];
  for (double t : ticks) {
    std::snprintf(text, sizeof text, "%.2f ", t / 100.0);
    s += text;
  }
  return s;
}

struct RaceRun {
  CarRun cars[3];
  int frames = 0;
  int winner = 0;
  race::RaceState last;  // the race as its last frame left it
};

// The race's settings for a test race of `players` and `laps`.
inline void SetTestRace(int players, int laps) {
  core::gameSettings.players = static_cast<int16_t>(players);
  core::gameSettings.laps = static_cast<int16_t>(laps);
}

// Races the autopilot on the track file in gfx::BackgroundBuffer until every
// racing car has finished and stopped, or `maxFrames` have passed.
inline RaceRun DriveRace(int players, int laps, int maxFrames) {
  SetTestRace(players, laps);
  race::EngageAutopilot(true, players == 2);
  race::RaceRunner runner;
  RaceRun run;
  int32_t lapsSeen[3] = {-1, -1, -1};
  for (run.frames = 0; run.frames < maxFrames; ++run.frames) {
    const bool on = runner.RunWithDrivers();
    for (int k = 1; k <= players; ++k) {
      CarRun& r = run.cars[k];
      const race::Car& c = runner.Race().cars[k];
      r.roughFrames += gfx::IsRoughGround(runner.Race().noseColour[k]) ? 1 : 0;
      r.topSpeed = std::max(r.topSpeed, c.speed);
      if (c.lapCount != lapsSeen[k]) {
        if (c.lapCount > 0) r.lapTimes.push_back(c.lastLapTime);
        lapsSeen[k] = c.lapCount;
      }
      r.finished = c.finished;
      r.finishTime = c.finishTime;
    }
    if (!on) break;
  }
  run.winner = runner.Race().winner;
  run.last = runner.Race();
  race::ReleaseDrivers();
  race::EngageAutopilot(false, false);
  dev::ClearKeys();
  return run;
}

}  // namespace zelk::testing
