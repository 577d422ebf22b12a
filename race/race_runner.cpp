/*
 * Steps a race by hand, one racing frame a call. Start brings race_ to its first racing frame.
 * After that Run passes the controls to AdvanceRace, while RunWithDrivers first gathers them for
 * the frame that race_ has reached.
 */
#include "race/race_runner.h"

#include <cstring>

#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/faces/timer.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/drivers.h"
#include "race/race_clock.h"
#include "race/race_phases.h"
#include "race/race_state.h"
#include "race/track_data.h"

namespace zelk::race {

RaceRunner::RaceRunner() { Start(std::nullopt); }

RaceRunner::RaceRunner(const CarPlacement& placed) { Start(placed); }

void RaceRunner::Start(const std::optional<CarPlacement>& placed) {
  if (gfx::SheetBuffer == nullptr) {
    sheet_.assign(gfx::PICTURE_SIZE, 0);
    gfx::SheetBuffer = sheet_.data();
  }
  if (platform::TheTimer().GetTimerHandler() != &dev::OnTimerTick) dev::InstallTimer(dev::TICK_RATE_HZ);
  dev::ClearKeys();
  // SetUpRace draws the cars and the display over a screen that must already show the track.
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  SetUpRace(race_);
  if (placed && CarRaces(placed->car)) {
    // Taken off the grid as it was drawn there, and drawn where it stands.
    const int k = placed->car;
    gfx::RestoreCarBackground(race_.dirtyRects[k]);
    Car& c = race_.cars[k];
    // The 0, 0 is overwritten just below: SetUpCar takes whole pixels, while a placement may be
    // fractional.
    SetUpCar(c, 0, 0, race_.track.checkpointCount);
    c.x = placed->x;
    c.y = placed->y;
    c.facing = c.heading = placed->facing;
    c.facingIndex = FacingIndex(placed->facing);
    DrawRaceCar(race_, k);
  }
  // The screen as the countdown leaves it.
  ShowStartLight(4);
  StartRacingFrames(race_, RaceClockStartsNow());
}

RaceRunner::~RaceRunner() {
  // sheet_ is filled only when this runner lent it, so a sheet loaded elsewhere stays, and no
  // pointer to freed memory is left.
  if (!sheet_.empty()) gfx::SheetBuffer = nullptr;
}

uint32_t RaceRunner::Frame() const { return race_.frame; }

uint32_t RaceRunner::Clock() const { return race_.clock; }

void RaceRunner::DriversInputs(CarInput inputs[3]) { GatherInputs(race_, race_.frame, inputs); }

// A call after the race is over still runs a frame, so the caller has to stop on false.
bool RaceRunner::Run(const CarInput inputs[3]) {
  AdvanceRace(race_, inputs);
  return !race_.raceOver;
}

bool RaceRunner::RunWithDrivers() {
  CarInput inputs[3];
  DriversInputs(inputs);
  return Run(inputs);
}

bool RaceRunner::Over() const { return race_.raceOver; }

}  // namespace zelk::race
