// What a car's driver does in one racing frame: the five controls, held or
// not. The keyboard fills it through the car's bindings; the autopilot, a
// replay or another computer driver fill it themselves.
#pragma once

#include "race/car.h"

namespace zelk::race {

struct CarInput {
  bool left = false;
  bool right = false;
  bool accelerate = false;
  bool brake = false;
  bool reverse = false;
  friend bool operator==(const CarInput&, const CarInput&) = default;
};

// The car's five keys as KeyDown holds them now.
CarInput ReadCarKeys(const Car& car);

}  // namespace zelk::race
