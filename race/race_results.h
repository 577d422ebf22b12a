// The end of every race: the title picture again, each finished car's
// statistics, the names of qualifying drivers into the hiscore file of the
// current laps, and the table.
#pragma once

namespace zelk::race {

void ShowRaceResults();

}  // namespace zelk::race
