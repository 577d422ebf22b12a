// A car's controls of one frame as the byte the network carries: the five
// controls and, in the sixth bit, the driver's Esc that gives the race up.
// Giving up is an input like the others, so both machines end the race at
// the same frame.
#pragma once

#include <cstdint>

#include "race/car_input.h"

namespace zelk::net {

constexpr uint8_t INPUT_LEFT = 0x01;
constexpr uint8_t INPUT_RIGHT = 0x02;
constexpr uint8_t INPUT_ACCELERATE = 0x04;
constexpr uint8_t INPUT_BRAKE = 0x08;
constexpr uint8_t INPUT_REVERSE = 0x10;
constexpr uint8_t INPUT_GIVE_UP = 0x20;

constexpr uint8_t InputBits(const race::CarInput& in, bool giveUp) {
  return static_cast<uint8_t>((in.left ? INPUT_LEFT : 0) | (in.right ? INPUT_RIGHT : 0) |
                              (in.accelerate ? INPUT_ACCELERATE : 0) | (in.brake ? INPUT_BRAKE : 0) |
                              (in.reverse ? INPUT_REVERSE : 0) | (giveUp ? INPUT_GIVE_UP : 0));
}

constexpr race::CarInput CarInputOf(uint8_t bits) {
  race::CarInput in;
  in.left = (bits & INPUT_LEFT) != 0;
  in.right = (bits & INPUT_RIGHT) != 0;
  in.accelerate = (bits & INPUT_ACCELERATE) != 0;
  in.brake = (bits & INPUT_BRAKE) != 0;
  in.reverse = (bits & INPUT_REVERSE) != 0;
  return in;
}

constexpr bool GivesUp(uint8_t bits) { return (bits & INPUT_GIVE_UP) != 0; }

}  // namespace zelk::net
