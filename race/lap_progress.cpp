/*
 * Counts a lap when a car meets the finish line armed and with every checkpoint in use passed, in
 * whatever order. Being off the finish line arms the car; a checkpoint or a counted crossing
 * disarms it, so standing on the line counts once. CheckLapProgress therefore has to see the car
 * off the line between two crossings.
 */
#include "race/lap_progress.h"

#include "race/car.h"
#include "race/lap_times.h"
#include "race/race_state.h"
#include "race/track_data.h"

namespace zelk::race {
namespace {

// With no checkpoints AllPassed is true at once, and each armed crossing counts.
int CheckpointsInUse(const TrackData& track) { return track.checkpointCount < 1 ? 0 : track.checkpointCount; }

// A car off the finish line takes at most one checkpoint a frame.
void TouchCheckpoints(const TrackData& track, Car& c, int n) {
  for (int i = 1; i <= n; ++i) {
    if (OnTrackLine(track.checkpoints[i], c.x, c.y) && c.lineArmed) {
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

void CountCrossing(RaceState& race, int k, int n) {
  Car& c = race.cars[k];
  const uint32_t clock = race.clock;  // read once for all below
  const double t = static_cast<double>(clock);
  c.lineArmed = false;
  for (int i = 1; i <= n; ++i) c.checkpointPassed[i] = false;
  ++c.lapCount;
  const auto laps = static_cast<int32_t>(race.laps);
  // The crossing that brings the count to 0 leaves lapStartTime alone, so lap 1 includes the run
  // up to the line.
  if (c.lapCount > 0) TimeLap(c, t);
  if (c.lapCount > 0 && c.lapCount <= laps) NoteLapTime(race.lapTimes[k], c.lastLapTime);
  // Equality, not >=, keeps a finished car that goes round again from overwriting its finish time.
  if (c.lapCount == laps) {
    c.finishTime = clock;
    if (race.winner == 0) race.winner = static_cast<int16_t>(k);
    c.finished = true;
  }
}

}  // namespace

void CheckLapProgress(RaceState& race, int k) {
  Car& c = race.cars[k];
  const int n = CheckpointsInUse(race.track);
  TouchCheckpoints(race.track, c, n);
  if (!OnTrackLine(race.track.finishLine, c.x, c.y)) {
    c.lineArmed = true;
    return;
  }
  if (!c.lineArmed || !AllPassed(c, n)) return;
  CountCrossing(race, k, n);
}

}  // namespace zelk::race
