// Lap bookkeeping: checkpoints touched, crossings of the finish line, lap
// times, the finish and the race's winner.
#pragma once

namespace zelk::race {

struct RaceState;

// Tests car k (1 or 2) against the checkpoints and the finish line.
void CheckLapProgress(RaceState& race, int k);

}  // namespace zelk::race
