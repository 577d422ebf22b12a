/*
 * Runs the race frame by frame for RollbackSession, which saves the state before each frame and,
 * when a guessed input proves wrong, loads it back and runs the frames since again.
 */
#include "net/race_game.h"

#include <cstdio>

#include "dev/timer.h"
#include "gfx/screen.h"
#include "net/input_bits.h"
#include "race/race_phases.h"

namespace zelk::net {

race::RaceClockStart SharedClockStart() {
  race::RaceClockStart start;
  start.retrace = 0;
  start.firstTick = 0;
  start.tickPeriod = dev::timerDivisor;
  return start;
}

void RaceGame::Begin() { race::StartRacingFrames(race_, SharedClockStart()); }

// The session passes frame % STATE_SLOTS, so a state lasts until the frame STATE_SLOTS later
// overwrites it.
void RaceGame::SaveState(int slot) { slots_[slot] = race::CaptureRace(race_); }

void RaceGame::LoadState(int slot) { race::RestoreRace(race_, slots_[slot]); }

bool RaceGame::AdvanceFrame(const FrameInputs& in, bool present) {
  race::CarInput inputs[3];
  inputs[1] = CarInputOf(in.car[0]);
  inputs[2] = CarInputOf(in.car[1]);
  // A presented frame stops before its retrace and needs FinishPresentedFrame to complete it; a
  // rerun frame has no second half.
  if (present) {
    race::RacingFrameBeforeRetrace(race_, inputs);
    race::RacingFrameSound(race_);
  } else {
    race::AdvanceRace(race_, inputs);
  }
  // True may rest on a predicted input, so the session keeps the end pending, and a rollback
  // clears it.
  return race_.raceOver || GivesUp(in.car[0]) || GivesUp(in.car[1]);
}

uint64_t RaceGame::StateChecksum() { return race::HashRace(race::CaptureRace(race_)); }

void RaceGame::FinishPresentedFrame() { race::RacingFrameAfterRetrace(race_); }

void RaceGame::HoldFrame() {
  // Drawing samples the colours under the noses and notes the cars'
  // rectangles: the state the next frame starts from must not see that.
  const race::RaceState before = race::CaptureRace(race_);
  race::DrawRacingCars(race_);
  gfx::WaitRetrace();
  race::EraseRacingCars(race_);
  race::RestoreRace(race_, before);
}

std::string RaceGame::ChecksumText() {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StateChecksum()));
  return text;
}

}  // namespace zelk::net
