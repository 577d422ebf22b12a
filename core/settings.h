// The game's settings: built-in defaults on every run, changed only on the
// options screen.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::core {

struct GameSettings {
  int16_t players = 1;      // 1 or 2
  int16_t trackNumber = 1;  // 1..3
  int16_t laps = 3;         // 3, 6 or 9
  bool soundOn = true;
  bool lakrisOn = true;  // skid marks
  std::string trackFileName = "bana1.lev";
};

extern GameSettings gameSettings;

// "bana" + the track number + ".lev".
std::string TrackFileNameFor(int trackNumber);

}  // namespace zelk::core
