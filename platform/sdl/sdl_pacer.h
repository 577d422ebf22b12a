// The window's clock: the system's monotonic clock counted in timer input
// clocks (1,193,181 a second), and sleeps to absolute deadlines on it, so
// that small errors of one sleep never add up over a run.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/sdl/wake_margin.h"

namespace zelk::platform {

// Asks the scheduler for time slices of `ns` for the calling thread (0: the
// kernel's default), at the normal policy and priority; false where it
// cannot be asked (a nice value set, or a kernel without the call).
bool AskForSlice(uint64_t ns);

class Pacer {
 public:
  Pacer();  // the clock reads 0 now

  PitTime Now() const;
  // Returns when the clock reads about `t`. A precise sleep, for the
  // retraces that a player sees, ends the margin learnt from the recent
  // wake-ups early, so that it comes as close to `t` as the system wakes
  // it: a few microseconds before or after. The others end when the
  // system wakes them, some tens of microseconds late.
  void SleepUntil(PitTime t, bool precise);
  // The clock stops for `lost` timer clocks: time that went by while the
  // program could not run (a stall, a pause) is not made up by rushing.
  void Drop(PitTime lost);

  // The monotonic clock in nanoseconds, and the moment the clock reads t.
  static int64_t MonotonicNs();
  int64_t NsAt(PitTime t) const;

 private:
  int64_t epochNs_;
  WakeMargin margin_;
};

}  // namespace zelk::platform
