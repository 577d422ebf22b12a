#include "race/engine_sound.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(EngineFrequencyTest, Formulas) {
  struct Case {
    int players;
    double speed1, speed2;
    uint32_t rattle;
    uint16_t hz;
  };
  const Case cases[] = {
      // One player: 150 per pixel a frame on top of 40, signed.
      {1, 0.0, 2.0, 0, 40},
      {1, 1.0, 0.0, 3, 193},
      {1, 2.5, 0.0, 6, 421},
      {1, 0.01, 0.0, 0, 42},     // Round(1.5) = 2
      {1, 0.03, 0.0, 0, 44},     // Round(4.5) = 4
      {1, -0.2, 0.0, 0, 10},     // 18 Hz and less: the speaker keeps its tone
      {1, -1.0, 0.0, 2, 65428},  // -110 + 2 as a 16-bit figure: far above hearing
      // Two players: the mean of both speeds, forward or back alike, on 20.
      {2, 0.0, 0.0, 0, 20},
      {2, 2.0, 1.0, 1, 246},
      {2, -1.0, -1.0, 0, 170},
      {2, 1.0, -1.0, 5, 25},
      {2, 0.01, 0.0, 0, 21},  // Round(0.75) = 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(race::EngineFrequency(c.players, c.speed1, c.speed2, c.rattle), c.hz)
        << c.players << " players at " << c.speed1 << ", " << c.speed2;
  }
}

}  // namespace
}  // namespace zelk
