// The time of every lap each car completes in a race, in order: the car
// record keeps only the last, best and worst, the results file lists them all.
#pragma once

namespace zelk::race {

constexpr int MAX_TIMED_LAPS = 9;

struct LapTimes {
  int count = 0;
  double ticks[MAX_TIMED_LAPS] = {};
};

// A car completed a lap of `ticks` (the laps of the race; a finished car
// that goes round again adds nothing).
void NoteLapTime(LapTimes& times, double ticks);

}  // namespace zelk::race
