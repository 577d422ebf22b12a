// F2's options: sound, skid marks, track, laps, players, the key setup and a
// computer rival for one-player races.
#pragma once

#include <cstdint>

namespace zelk::screens {

extern int16_t menuRow;

void OptionsMenu();

}  // namespace zelk::screens
