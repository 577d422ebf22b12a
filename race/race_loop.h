// One race from the track load to the results.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::race {

extern int16_t winner;
extern bool raceOver;
extern std::string winnerName;
extern std::string loserName;
extern int32_t lightCounter;

void RunRace();

}  // namespace zelk::race
