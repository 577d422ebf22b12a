// A car's controls of one frame as the byte the network carries: the five
// controls as a replay keeps them (race/car_input.h) and, in the sixth bit,
// the driver's Esc that gives the race up. Giving up is an input like the
// others, so both machines end the race at the same frame.
#pragma once

#include <cstdint>

#include "net/protocol.h"
#include "race/car_input.h"

namespace zelk::net {

constexpr uint8_t INPUT_GIVE_UP = 1 << race::CONTROL_BITS;
static_assert(INPUT_BITS_MASK == (race::CONTROLS_MASK | INPUT_GIVE_UP));

constexpr uint8_t InputBits(const race::CarInput& in, bool giveUp) {
  return static_cast<uint8_t>(race::PackInput(in) | (giveUp ? INPUT_GIVE_UP : 0));
}

constexpr race::CarInput CarInputOf(uint8_t bits) { return race::UnpackInput(bits); }

constexpr bool GivesUp(uint8_t bits) { return (bits & INPUT_GIVE_UP) != 0; }

}  // namespace zelk::net
