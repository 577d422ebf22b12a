// Who drives each car of a race: a player at the keyboard (or a pad), the
// autopilot, a computer rival of one of three levels, or the player on the
// other machine of an online race. Car 2 takes part
// when a second player, the autopilot or a rival drives it.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "race/car_input.h"

namespace zelk::race {

// The rivals are one driver at a level of core::RivalLevel, whose table
// names them and sets their skill; Rookie..Ace stand in its order.
enum class Driver : uint8_t { None, Player, Autopilot, Rookie, Pro, Ace, Remote };
static_assert(static_cast<int>(Driver::Ace) - static_cast<int>(Driver::Rookie) ==
              static_cast<int>(core::RivalLevel::Ace) - static_cast<int>(core::RivalLevel::Rookie));

struct RaceState;
struct WhoDrives;

// The driver of car k (1 or 2), from the settings: the players, the rival
// of a one-player race and the autopilot where it is engaged.
Driver DriverOf(int k);
// The same from a race's own set-up (its players, rival and WhoDrives), as
// its frames and its results see it whatever the settings say meanwhile.
// The car driven from the other machine of an online race is Remote: its
// driver enters no name and no time on this machine. A demo race has two
// rivals.
Driver DriverOf(const RaceState& race, int k);

// Who drives a race set up now: `who`, with the cars the settings give the
// autopilot.
WhoDrives WithSettingsAutopilot(const WhoDrives& who);
// The track of a race about to be set up is loaded (gfx::BackgroundBuffer):
// where computer drivers will race it, their plan of it is begun now, to be
// made while the track fades in.
void PlanAheadFor(const WhoDrives& who);
// The race about to start: the computer drivers, if any, plan the track now,
// before the countdown, so that the racing never waits for them.
void PrepareDrivers(RaceState& race);
// The race is over: the drivers forget it (the tracks' plans are kept).
void ReleaseDrivers();
// With the autopilot engaged, every track is planned now, so that no race
// start plans: an online game plans before its link opens, since a machine
// busy planning answers nothing and would be taken for gone.
void PlanTracksAhead();
// Puts the computer's controls in place of the keyboard's for the cars it
// drives (the autopilot, rivals), in racing frame `frame` (0 is the first).
// They take the wheel from the second frame, as they always have. Plans the
// track if PrepareDrivers has not.
void DriveByComputer(RaceState& race, uint32_t frame, CarInput inputs[3]);

bool CarRaces(int k);
// Car 2 races too: the race runs as a two-player race does.
bool TwoCarsRace();
bool IsRival(Driver driver);
Driver RivalDriver(core::RivalLevel level);
// A rival's level (Off for any other driver).
core::RivalLevel LevelOf(Driver driver);
// "player", "autopilot", "rookie", "pro", "ace", "remote" ("none" for no
// driver).
const char* DriverWord(Driver driver);
// "ROOKIE", "PRO", "ACE" for a rival, as the results name it ("" for any
// other driver).
const char* RivalName(Driver driver);

}  // namespace zelk::race
