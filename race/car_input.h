// What a car's driver does in one racing frame: the five controls, held or
// not. The keyboard fills it through the car's bindings; the autopilot, a
// replay or another computer driver fill it themselves.
#pragma once

#include <cstdint>

#include "core/settings.h"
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

// The five controls as one byte, a bit each, low first: what a replay keeps
// and the network carries (the bits above are theirs to use).
constexpr uint8_t INPUT_LEFT = 0x01;
constexpr uint8_t INPUT_RIGHT = 0x02;
constexpr uint8_t INPUT_ACCELERATE = 0x04;
constexpr uint8_t INPUT_BRAKE = 0x08;
constexpr uint8_t INPUT_REVERSE = 0x10;
constexpr int CONTROL_BITS = 5;
constexpr uint8_t CONTROLS_MASK = (1 << CONTROL_BITS) - 1;

constexpr uint8_t PackInput(const CarInput& in) {
  return static_cast<uint8_t>((in.left ? INPUT_LEFT : 0) | (in.right ? INPUT_RIGHT : 0) |
                              (in.accelerate ? INPUT_ACCELERATE : 0) | (in.brake ? INPUT_BRAKE : 0) |
                              (in.reverse ? INPUT_REVERSE : 0));
}

// The controls of a byte; bits above the five are not looked at.
constexpr CarInput UnpackInput(uint8_t bits) {
  CarInput in;
  in.left = (bits & INPUT_LEFT) != 0;
  in.right = (bits & INPUT_RIGHT) != 0;
  in.accelerate = (bits & INPUT_ACCELERATE) != 0;
  in.brake = (bits & INPUT_BRAKE) != 0;
  in.reverse = (bits & INPUT_REVERSE) != 0;
  return in;
}

// The car's five keys as KeyDown holds them now.
CarInput ReadCarKeys(const core::DrivingKeys& keys);

}  // namespace zelk::race
