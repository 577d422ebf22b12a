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
#include "race/race_loop.h"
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
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  SetUpRace();
  if (placed && CarRaces(placed->car)) {
    // Taken off the grid as it was drawn there, and drawn where it stands.
    const int k = placed->car;
    gfx::RestoreCarBackground(k);
    Car& c = cars[k];
    SetUpCar(c, 0, 0, trackData.checkpointCount);
    c.x = placed->x;
    c.y = placed->y;
    c.facing = c.heading = placed->facing;
    c.facingIndex = FacingIndex(placed->facing);
    DrawRaceCar(k);
  }
  // The screen as the countdown leaves it.
  ShowStartLight(4);
  StartRacingFrames(RaceClockStartsNow());
}

RaceRunner::~RaceRunner() {
  if (!sheet_.empty()) gfx::SheetBuffer = nullptr;
}

uint32_t RaceRunner::Frame() const { return raceFrame; }

uint32_t RaceRunner::Clock() const { return raceClock; }

void RaceRunner::DriversInputs(CarInput inputs[3]) const { GatherInputs(raceFrame, inputs); }

bool RaceRunner::Run(const CarInput inputs[3]) {
  AdvanceRace(inputs);
  return !raceOver;
}

bool RaceRunner::RunWithDrivers() {
  CarInput inputs[3];
  DriversInputs(inputs);
  return Run(inputs);
}

bool RaceRunner::Over() const { return raceOver; }

}  // namespace zelk::race
