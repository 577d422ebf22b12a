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
// Racing frames run so far in this race.
extern uint32_t raceFrame;
// True while the frame loop of a race runs (the gamepads drive only then).
extern bool racing;

void RunRace();

}  // namespace zelk::race
