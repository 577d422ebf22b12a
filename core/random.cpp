#include "core/random.h"

namespace zelk::core {
namespace {

uint32_t g_seed = 0;

}  // namespace

void Randomize(uint32_t seed) { g_seed = seed; }

uint32_t RandomState() { return g_seed; }

uint32_t Random(uint32_t range) {
  // A 32-bit linear congruential generator; the high bits pick the number.
  g_seed = g_seed * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(g_seed) * range) >> 32);
}

}  // namespace zelk::core
