#include "net/race_game.h"

#include <cstdio>

#include "dev/timer.h"
#include "gfx/screen.h"
#include "net/input_bits.h"
#include "race/race_loop.h"
#include "race/race_phases.h"

namespace zelk::net {

race::RaceClockStart SharedClockStart() {
  race::RaceClockStart start;
  start.retrace = 0;
  start.firstTick = 0;
  start.tickPeriod = dev::timerDivisor;
  return start;
}

void RaceGame::Begin() { race::StartRacingFrames(SharedClockStart()); }

void RaceGame::SaveState(int slot) { slots_[slot] = race::CaptureRace(); }

void RaceGame::LoadState(int slot) { race::RestoreRace(slots_[slot]); }

bool RaceGame::AdvanceFrame(const FrameInputs& in, bool present) {
  race::CarInput inputs[3];
  inputs[1] = CarInputOf(in.car[0]);
  inputs[2] = CarInputOf(in.car[1]);
  if (present) {
    race::RacingFrameBeforeRetrace(inputs);
    race::RacingFrameSound();
  } else {
    race::AdvanceRace(inputs);
  }
  return race::raceOver || GivesUp(in.car[0]) || GivesUp(in.car[1]);
}

uint64_t RaceGame::StateChecksum() { return race::HashRace(race::CaptureRace()); }

void RaceGame::FinishPresentedFrame() { race::RacingFrameAfterRetrace(); }

void RaceGame::HoldFrame() {
  // Drawing samples the colours under the noses and notes the cars'
  // rectangles: the state the next frame starts from must not see that.
  const race::RaceState before = race::CaptureRace();
  race::DrawRacingCars();
  gfx::WaitRetrace();
  race::EraseRacingCars();
  race::RestoreRace(before);
}

std::string RaceGame::ChecksumText() {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StateChecksum()));
  return text;
}

}  // namespace zelk::net
