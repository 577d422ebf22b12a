// Lap bookkeeping: checkpoints touched, crossings of the finish line, lap
// times, the finish and the race's winner.
#pragma once

namespace zelk::race {

// Tests car k (1 or 2) against the checkpoints and the finish line.
void CheckLapProgress(int k);

}  // namespace zelk::race
