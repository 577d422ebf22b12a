/*
 * Keeps lap times in order, dropping those past the ninth.
 */
#include "race/lap_times.h"

namespace zelk::race {

void NoteLapTime(LapTimes& times, double ticks) {
  if (times.count < MAX_TIMED_LAPS) times.ticks[times.count++] = ticks;
}

}  // namespace zelk::race
