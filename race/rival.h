// The computer rivals: the autopilot's driver with a level's pace and its
// small mistakes (a late turn-in, a lift off the throttle), so that it can be
// beaten. It sees what a driver sees: the track and its own car. The levels
// are one driver with three sets of parameters.
#pragma once

#include <cstdint>

#include "race/autopilot.h"
#include "race/drivers.h"

namespace zelk::race {

using core::RivalSkill;
// A rival's skill, from the levels' table (the ace's for any other driver).
const RivalSkill& SkillOf(Driver level);

// A new run: the races are counted from here.
void ResetRivals();
// Plans the track for the computer drivers and gives each rival its own
// mistakes for this race, from the state of the game's generator, the races
// so far and the car: the same seed and input give the same race.
void PrepareRivals(RaceState& race);
// The rivals' mistakes for a new race on the track planned.
void StartRivals(ComputerDrivers& drivers);
// The controls rival car k (1 or 2) of the race holds in the coming frame.
CarInput DecideRivalInput(RaceState& race, int k, Driver level);

}  // namespace zelk::race
