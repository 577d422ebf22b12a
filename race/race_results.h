// The end of every race: the title picture again, each finished car's
// statistics, the names of qualifying drivers into the hiscore file of the
// current laps, and the table.
#pragma once

namespace zelk::race {

void ShowRaceResults();
// The first part of the results on its own: the title picture, "RACE
// SKIPPED..." or each finished car's statistics, each screen ending with
// `wait` where the results wait for Space (a replay's statistics, watched).
void ShowRaceStatistics(void (*wait)());

}  // namespace zelk::race
