#include "race/lap_times.h"

namespace zelk::race {

LapTimes lapTimes[3];

void ClearLapTimes() {
  for (LapTimes& times : lapTimes) times = LapTimes{};
}

void NoteLapTime(int k, double ticks) {
  LapTimes& times = lapTimes[k];
  if (times.count < MAX_TIMED_LAPS) times.ticks[times.count++] = ticks;
}

}  // namespace zelk::race
