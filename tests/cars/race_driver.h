// Races driven by the autopilot without the rest of the game: the frame's
// car steps in the race's order (draw, move, lap test, background restore),
// the race clock advanced at 100 ticks a second against the 70.086 Hz
// display, and the autopilot's decisions made between frames from the
// state the last frame left, as the game makes them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/screen.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/lap_progress.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/track_data.h"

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
};

// A race of `players` and `laps` about to start on the track file in
// gfx::BackgroundBuffer: the cars on the grid, no keys held, the screen
// showing the track and the race clock at 0.
inline void StartTestRace(int players, int laps) {
  core::gameSettings.players = static_cast<int16_t>(players);
  core::gameSettings.laps = static_cast<int16_t>(laps);
  race::PutCarsOnGrid();
  dev::ClearKeys();
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  race::raceClock = 0;
}

// Races on the track file in gfx::BackgroundBuffer until every racing car
// has finished and stopped, or `maxFrames` have passed.
inline RaceRun DriveRace(int players, int laps, int maxFrames) {
  StartTestRace(players, laps);

  RaceRun run;
  race::CarInput inputs[3];
  int32_t lapsSeen[3] = {-1, -1, -1};
  for (run.frames = 0; run.frames < maxFrames; ++run.frames) {
    for (int k = 1; k <= players; ++k) race::DrawRaceCar(k);
    for (int k = 1; k <= players; ++k) {
      race::MoveCar(k, inputs[k]);
      race::CheckLapProgress(k);
      CarRun& r = run.cars[k];
      const race::Car& c = race::cars[k];
      r.roughFrames += gfx::IsOffRoad(k) ? 1 : 0;
      r.topSpeed = std::max(r.topSpeed, c.speed);
      if (c.lapCount != lapsSeen[k]) {
        if (c.lapCount > 0) r.lapTimes.push_back(c.lastLapTime);
        lapsSeen[k] = c.lapCount;
      }
      r.finished = c.finished;
      r.finishTime = c.finishTime;
    }
    bool done = true;
    for (int k = 1; k <= players; ++k) done = done && race::cars[k].finished && race::cars[k].speed < 0.01;
    for (int k = 1; k <= players; ++k) gfx::RestoreCarBackground(k);
    if (done) break;
    race::raceClock = static_cast<uint32_t>((run.frames + 1) * 100.0 / 70.086);
    // As in the game, the plan is made by the first decision, after the
    // first frame.
    for (int k = 1; k <= players; ++k) inputs[k] = race::DecideInput(k);
  }
  run.winner = race::winner;
  dev::ClearKeys();
  // The next race is planned afresh, as the game's next race is.
  race::ForgetAutopilotPlan();
  return run;
}

}  // namespace zelk::testing
