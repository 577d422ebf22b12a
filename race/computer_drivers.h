// What the computer drivers carry from one frame of a race to the next, car
// by car: the autopilot's place in the plan and its watch for a stuck car,
// and a rival's numbers and the mistake it is making. The race keeps it with
// its cars, so a race put back to a frame puts the drivers back too and they
// decide the frames after it as they did the first time.
#pragma once

#include <cstdint>

#include "race/road_map.h"

namespace zelk::race {

struct AutopilotCar {
  uint32_t stage = 0;  // the target driven to, counted from the race start
  int32_t lapCount = -1;
  // Progress towards the current target: the least cost left so far, and
  // the frames since it last fell enough.
  float bestLeft = UNREACHABLE;
  int32_t framesWithoutProgress = 0;
  int32_t backingAway = 0;  // frames left of backing away
  bool backingOut = false;
  friend bool operator==(const AutopilotCar&, const AutopilotCar&) = default;
};

struct RivalCar {
  uint32_t random = 1;
  int32_t straightFrames = 0;
  int32_t lateFrames = 0;  // frames left of going on straight into a bend
  int32_t liftFrames = 0;  // frames left off the throttle
  friend bool operator==(const RivalCar&, const RivalCar&) = default;
};

// Index 1 and 2 (cars 1 and 2).
struct ComputerDrivers {
  AutopilotCar autopilot[3];
  RivalCar rivals[3];
  friend bool operator==(const ComputerDrivers&, const ComputerDrivers&) = default;
};

}  // namespace zelk::race
