// The end of every race: the title picture again, each finished car's
// statistics, the names of qualifying drivers into the hiscore file of the
// current laps, and the table.
#pragma once

#include <string>

namespace zelk::race {

struct RaceState;

// The names the drivers entered in the table ("" for none).
struct EnteredNames {
  std::string winner;
  std::string loser;
};

EnteredNames ShowRaceResults(const RaceState& race);
// The first part of the results on its own: the title picture, "RACE
// SKIPPED..." or each finished car's statistics, each screen ending with
// `wait` where the results wait for Space (a replay's statistics, watched).
void ShowRaceStatistics(const RaceState& race, void (*wait)());

}  // namespace zelk::race
