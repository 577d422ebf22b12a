// The phases of one race, in the order RunRace goes through them.
#pragma once

#include <cstdint>

#include "platform/faces/keys.h"
#include "race/car.h"
#include "race/car_input.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/race_state.h"

namespace zelk::race {

// The start light's counter at the first racing frame.
constexpr int32_t LIGHT_START = 100;

// Track in, a new race in `race` from the settings and `who` (an online
// race's far car, the demo's rivals), cars on the grid, the display with
// the clock at 0.
void PrepareRace(RaceState& race, const WhoDrives& who = {});
// The same on the track already in BackgroundBuffer and on the screen.
void SetUpRace(RaceState& race, const WhoDrives& who = {});
// The start light with "GET READY!", the beeps and "GO!"; starts the clock.
void CountDown();
// Start light image 1..4 over the top-left corner of the screen (the fourth
// is the one the racing frames slide away).
void ShowStartLight(int image);
// One pass a displayed frame until every racing car is done, or Esc.
void RunFrameLoop(RaceState& race);
// The drivers' controls of racing frame `frame`: each car's keys, or the
// decisions of the autopilot or a rival for the cars they drive. Nothing
// waits between here and the move, so the keys are the ones the move would
// have seen.
void GatherInputs(RaceState& race, uint32_t frame, CarInput inputs[3]);
// A racing frame in its two halves, around the wait for the retrace: the
// start light, the cars drawn, the display, the cars moved with `inputs`
// and the end test; then the cars erased and the frame counted.
void RacingFrameBeforeRetrace(RaceState& race, const CarInput inputs[3]);
void RacingFrameAfterRetrace(RaceState& race);

// Every field of a car that a race reads, back to its start value at
// (startX, startY). The keys stay as the players set them, and finishTime is
// only read once it has been written.
void SetUpCar(Car& car, uint16_t startX, uint16_t startY, int checkpointCount);
// The track data read from the track in BackgroundBuffer, both cars set up
// at its start positions, and no winner yet.
void PutCarsOnGrid(RaceState& race);

// Car k at its position rounded to whole pixels, with its rotation index
// (its nose colour and restore rectangle noted in the race).
void DrawRaceCar(RaceState& race, int k);

// The racing frame's sound, between its two halves: the sound keys, then
// the engine's tone.
void RacingFrameSound(const RaceState& race);
// "GO!" with the race clock of `start`: the next racing frame is the first.
// (The frame loop starts it from where the timer stands; an online race
// from a start both machines share.)
void StartRacingFrames(RaceState& race, const RaceClockStart& start);
// The cars that race drawn where they are (each sampling the colour under
// its nose), and the picture put back there.
void DrawRacingCars(RaceState& race);
void EraseRacingCars(const RaceState& race);

// While the frames run, the machine knows a race runs (the pads drive only
// then), however the loop is left.
struct RacingFlag {
  RacingFlag() { platform::TheKeys().SetRacing(true); }
  ~RacingFlag() { platform::TheKeys().SetRacing(false); }
  RacingFlag(const RacingFlag&) = delete;
  RacingFlag& operator=(const RacingFlag&) = delete;
};

}  // namespace zelk::race
