#include "race/engine_sound.h"

#include <cmath>

#include "core/random.h"
#include "dev/speaker.h"
#include "race/race_state.h"

namespace zelk::race {

uint16_t EngineFrequency(int players, double speed1, double speed2, uint32_t rattle) {
  int32_t f = 0;
  if (players == 2) {
    f = static_cast<int32_t>(std::nearbyint(std::fabs((speed1 + speed2) / 2 * 150))) + 20;
  } else {
    f = static_cast<int32_t>(std::nearbyint(speed1 * 150)) + 40;
  }
  // The speaker takes a 16-bit figure: a negative one arrives as 65,536 + f.
  return static_cast<uint16_t>(f + static_cast<int32_t>(rattle));
}

void PlayEngineTone(const RaceState& race) {
  const uint32_t rattle = core::Random(7);
  // With a rival the tone is that of a two-player race, as the race itself is.
  dev::SpeakerTone(EngineFrequency(race.twoCars ? 2 : 1, race.cars[1].speed, race.cars[2].speed, rattle));
}

}  // namespace zelk::race
