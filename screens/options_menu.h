// F2's options: sound, skid marks, track, laps, players and the key setup.
#pragma once

#include <cstdint>

namespace zelk::screens {

extern int16_t menuRow;

void OptionsMenu();

}  // namespace zelk::screens
