#include "race/lap_progress.h"

#include "core/settings.h"
#include "race/car.h"
#include "race/lap_times.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/track_data.h"

namespace zelk::race {
namespace {

int CheckpointsInUse() { return trackData.checkpointCount < 1 ? 0 : trackData.checkpointCount; }

// A car off the finish line takes at most one checkpoint a frame.
void TouchCheckpoints(Car& c, int n) {
  for (int i = 1; i <= n; ++i) {
    if (OnTrackLine(trackData.checkpoints[i], c.x, c.y) && c.lineArmed) {
      c.lineArmed = false;
      c.checkpointPassed[i] = true;
    }
  }
}

bool AllPassed(const Car& c, int n) {
  for (int i = 1; i <= n; ++i) {
    if (!c.checkpointPassed[i]) return false;
  }
  return true;
}

void TimeLap(Car& c, double t) {
  c.lastLapTime = t - c.lapStartTime;
  c.lapStartTime = t;
  if (c.bestLapTime > c.lastLapTime) c.bestLapTime = c.lastLapTime;
  if (c.worstLapTime < c.lastLapTime) c.worstLapTime = c.lastLapTime;
}

void CountCrossing(int k, Car& c, int n) {
  const uint32_t clock = raceClock;  // read once for all below
  const double t = static_cast<double>(clock);
  c.lineArmed = false;
  for (int i = 1; i <= n; ++i) c.checkpointPassed[i] = false;
  ++c.lapCount;
  const auto laps = static_cast<int32_t>(core::gameSettings.laps);
  if (c.lapCount > 0) TimeLap(c, t);
  if (c.lapCount > 0 && c.lapCount <= laps) NoteLapTime(k, c.lastLapTime);
  if (c.lapCount == laps) {
    c.finishTime = clock;
    if (winner == 0) winner = static_cast<int16_t>(k);
    c.finished = true;
  }
}

}  // namespace

void CheckLapProgress(int k) {
  Car& c = cars[k];
  const int n = CheckpointsInUse();
  TouchCheckpoints(c, n);
  if (!OnTrackLine(trackData.finishLine, c.x, c.y)) {
    c.lineArmed = true;
    return;
  }
  if (!c.lineArmed || !AllPassed(c, n)) return;
  CountCrossing(k, c, n);
}

}  // namespace zelk::race
