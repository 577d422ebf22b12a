// The game's settings: built-in defaults on every run, changed on the options
// screen (the command line may give them other starting values).
#pragma once

#include <cstdint>
#include <string>

namespace zelk::core {

// A computer driver for car 2 in a one-player race, and how good it is.
enum class RivalLevel : int16_t { Off, Rookie, Pro, Ace };

struct GameSettings {
  int16_t players = 1;      // 1 or 2
  int16_t trackNumber = 1;  // 1..3
  int16_t laps = 3;         // 3, 6 or 9
  bool soundOn = true;
  bool lakrisOn = true;  // skid marks
  std::string trackFileName = "bana1.lev";
  RivalLevel rival = RivalLevel::Off;  // counts in one-player races only
  // The best replay of the track and laps drives a see-through car in
  // one-player races without a rival.
  bool ghostOn = true;
};

extern GameSettings gameSettings;

// "bana" + the track number + ".lev".
std::string TrackFileNameFor(int trackNumber);
// "ROOKIE", "PRO", "ACE" ("OFF" for none): the rival's name on the screens.
const char* RivalName(RivalLevel level);
// The same in lower case, as the command line and the results file write it.
const char* RivalWord(RivalLevel level);

}  // namespace zelk::core
