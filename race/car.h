// The two cars: position, motion and lap bookkeeping (the players' keys are
// theirs, in the settings).
#pragma once

#include <cstdint>

namespace zelk::race {

constexpr int MAX_CHECKPOINTS = 4;
// The best lap time before a car has driven a lap: longer than any lap.
constexpr double NO_BEST_LAP = 20000.0;

struct Car {
  double x = 0;
  double y = 0;
  double speed = 0;
  double heading = 0;
  double facing = 0;
  double bestLapTime = NO_BEST_LAP;
  double worstLapTime = 0;
  double lastLapTime = 0;
  double lapStartTime = 0;
  int32_t facingIndex = 0;
  int32_t lapCount = -1;
  // The race clock when the car completed its last lap (32 bits, like the
  // clock itself).
  uint32_t finishTime = 0;
  bool finished = false;
  bool lineArmed = true;
  bool checkpointPassed[MAX_CHECKPOINTS + 1] = {};  // index 1..4
};

// The driving keys both players start with, in the settings.
void SetDefaultKeys();

}  // namespace zelk::race
