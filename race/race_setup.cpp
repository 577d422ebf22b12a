// Preparing a race: the track, both car records, the cars on the grid and
// the race display with the clock at 0.
#include <cmath>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/lap_times.h"
#include "race/race_clock.h"
#include "race/race_display.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/race_state.h"
#include "race/track_data.h"

namespace zelk::race {

void SetUpCar(Car& car, uint16_t startX, uint16_t startY, int checkpointCount) {
  car.lastLapTime = 0;
  car.lapStartTime = 0;
  car.bestLapTime = NO_BEST_LAP;
  car.worstLapTime = 0;
  car.finished = false;
  car.facingIndex = 0;
  car.heading = 0;
  car.facing = 0;
  car.lineArmed = true;
  car.x = startX;
  car.y = startY;
  car.speed = 0;
  car.lapCount = -1;
  for (int i = 1; i <= checkpointCount && i <= MAX_CHECKPOINTS; ++i) car.checkpointPassed[i] = true;
}

void PutCarsOnGrid() {
  ReadTrackData(gfx::BackgroundBuffer);
  // Car 2 is set up in a one-player race too; it just stays where it is.
  SetUpCar(cars[1], trackData.car1StartX, trackData.car1StartY, trackData.checkpointCount);
  SetUpCar(cars[2], trackData.car2StartX, trackData.car2StartY, trackData.checkpointCount);
  winner = 0;
}

void DrawRaceCar(int k) {
  const Car& car = cars[k];
  gfx::DrawCar(static_cast<int16_t>(std::nearbyint(car.x)), static_cast<int16_t>(std::nearbyint(car.y)),
               car.facingIndex, k);
}

void PrepareRace() {
  dev::ClearKeys();
  core::LoadTrack(core::gameSettings.trackFileName);
  core::ShowPicture(gfx::BackgroundBuffer);
  SetUpRace();
}

void SetUpRace() {
  PutCarsOnGrid();
  KeepTrackPicture();
  winnerName.clear();
  loserName.clear();
  raceOver = false;
  ClearLapTimes();
  DrawRaceCar(1);
  if (TwoCarsRace()) DrawRaceCar(2);
  dev::ResetStopwatch(1);
  raceClock = 0;
  DrawRaceDisplay();
  PrepareDrivers();
}

}  // namespace zelk::race
