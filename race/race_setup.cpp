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

void PutCarsOnGrid(RaceState& race) {
  race.track = TrackDataOf(gfx::BackgroundBuffer);
  const TrackData& t = race.track;
  // Car 2 is set up in a one-player race too; it just stays where it is.
  SetUpCar(race.cars[1], t.car1StartX, t.car1StartY, t.checkpointCount);
  SetUpCar(race.cars[2], t.car2StartX, t.car2StartY, t.checkpointCount);
  race.winner = 0;
}

void DrawRaceCar(RaceState& race, int k) {
  const Car& car = race.cars[k];
  gfx::DrawCar(static_cast<int16_t>(std::nearbyint(car.x)), static_cast<int16_t>(std::nearbyint(car.y)),
               car.facingIndex, k, race.noseColour[k], race.dirtyRects[k]);
}

void PrepareRace(RaceState& race, const WhoDrives& who) {
  dev::ClearKeys();
  core::LoadTrack(core::gameSettings.trackFileName);
  PlanAheadFor(who);
  core::ShowPicture(gfx::BackgroundBuffer);
  SetUpRace(race, who);
}

void SetUpRace(RaceState& race, const WhoDrives& who) {
  // A race of its own, set up as the settings stand now: the frames read
  // these, never the settings, which the player may change meanwhile.
  race = RaceState{};
  const core::GameSettings& settings = core::gameSettings;
  race.players = settings.players;
  race.laps = settings.laps;
  race.lakrisOn = settings.lakrisOn;
  race.rival = settings.rival;
  race.whoDrives = WithSettingsAutopilot(who);
  race.twoCars = DriverOf(race, 2) != Driver::None;
  PutCarsOnGrid(race);
  KeepTrackPicture(race);
  DrawRaceCar(race, 1);
  if (race.twoCars) DrawRaceCar(race, 2);
  dev::ResetStopwatch(1);
  DrawRaceDisplay(race);
  PrepareDrivers(race);
}

}  // namespace zelk::race
