#include "race/race_runner.h"

#include <cstring>

#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/faces/timer.h"
#include "race/drivers.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/race_state.h"

namespace zelk::race {

RaceRunner::RaceRunner() {
  if (gfx::SheetBuffer == nullptr) {
    sheet_.assign(gfx::PICTURE_SIZE, 0);
    gfx::SheetBuffer = sheet_.data();
  }
  if (platform::TheTimer().GetTimerHandler() != &dev::OnTimerTick) dev::InstallTimer(dev::TICK_RATE_HZ);
  dev::ClearKeys();
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  SetUpRace();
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
