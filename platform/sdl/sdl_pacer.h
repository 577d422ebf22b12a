// The window's clock: the system's monotonic clock counted in timer input
// clocks (1,193,181 a second), and sleeps to absolute deadlines on it, so
// that small errors of one sleep never add up over a run.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/sdl/wake_margin.h"

namespace zelk::platform {

// The scheduler's time slice the frame thread asks for at the normal
// policy. A thread that asks for a short slice is let in sooner when it
// wakes among busy threads of its own scheduling group (Linux 6.12 and
// later; older kernels leave the field be). The frame thread runs well
// under this between two waits, so the shorter slice costs it nothing.
constexpr uint64_t FRAME_SLICE_NS = 100'000;

// Asks the scheduler for time slices of `ns` for the calling thread (0: the
// kernel's default), at the normal policy, its nice value kept; false where
// it cannot be asked (another policy, or a kernel without the call).
bool AskForSlice(uint64_t ns);
// The kernel's sched_setattr for thread `tid` (0: the calling one): its
// policy, nice value (for the normal policy) or real-time priority, flags
// and slice. A bare system call, which a signal handler may make.
bool SetScheduling(pid_t tid, uint32_t policy, int nice, uint32_t priority, uint64_t flags, uint64_t sliceNs);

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
