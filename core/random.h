// The game's pseudo-random generator, seeded once at start-up.
#pragma once

#include <cstdint>

namespace zelk::core {

void Randomize(uint32_t seed);
// The seed given to Randomize: what else must repeat with the run seeds
// itself from it, without drawing from this generator.
uint32_t RandomSeed();
// A whole number 0 .. range - 1.
uint32_t Random(uint32_t range);

}  // namespace zelk::core
