// The game's pseudo-random generator, seeded once at start-up.
#pragma once

#include <cstdint>

namespace zelk::core {

void Randomize(uint32_t seed);
// The generator's state, read without drawing: what else must repeat with
// the run (the same seed, the same input) seeds itself from it.
uint32_t RandomState();
// A whole number 0 .. range - 1.
uint32_t Random(uint32_t range);

}  // namespace zelk::core
