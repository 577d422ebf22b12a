#include "platform/sdl/sdl_pacer.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zelk::platform {
namespace {

constexpr int64_t NS_PER_SECOND = 1'000'000'000;

// The kernel's sched_attr, which the C library does not declare.
struct SchedAttr {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime;
  uint64_t deadline;
  uint64_t period;
};

}  // namespace

bool SetScheduling(pid_t tid, uint32_t policy, int nice, uint32_t priority, uint64_t flags, uint64_t sliceNs) {
#ifdef SYS_sched_setattr
  SchedAttr attr{};
  attr.size = sizeof attr;
  attr.policy = policy;
  attr.flags = flags;
  attr.nice = nice;
  attr.priority = priority;
  attr.runtime = sliceNs;
  return syscall(SYS_sched_setattr, tid, &attr, 0u) == 0;
#else
  (void)tid, (void)policy, (void)nice, (void)priority, (void)flags, (void)sliceNs;
  return false;
#endif
}

bool AskForSlice(uint64_t ns) {
  // Only where the thread runs at the normal policy (another policy the
  // player chose is left as it is), at the nice value it has.
  if ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) return false;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return false;
  return SetScheduling(0, SCHED_OTHER, nice, 0, 0, ns);
}

namespace {

void SleepToNs(int64_t ns) {
  timespec at{static_cast<time_t>(ns / NS_PER_SECOND), static_cast<long>(ns % NS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

Pacer::Pacer() : epochNs_(MonotonicNs()) {
  // Wake-ups as asked, not up to the default 50 microseconds later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  AskForSlice(FRAME_SLICE_NS);
}

int64_t Pacer::MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

PitTime Pacer::Now() const {
  const int64_t ns = MonotonicNs() - epochNs_;
  if (ns <= 0) return 0;
  return static_cast<PitTime>(static_cast<unsigned __int128>(ns) * PIT_CLOCK_HZ / NS_PER_SECOND);
}

int64_t Pacer::NsAt(PitTime t) const {
  // Rounded up: at that moment the clock reads t, not t - 1.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(t) * NS_PER_SECOND + PIT_CLOCK_HZ - 1;
  return epochNs_ + static_cast<int64_t>(scaled / PIT_CLOCK_HZ);
}

void Pacer::SleepUntil(PitTime t, bool precise) {
  const int64_t deadline = NsAt(t);
  if (!precise) {
    SleepToNs(deadline);
    return;
  }
  // Woken the learnt margin early, the thread runs on at about the
  // deadline itself: as often a few microseconds before it as after, with
  // no spin to burn the processor for a precision nobody sees.
  const int64_t wake = deadline - margin_.Ns();
  if (wake <= MonotonicNs()) return;
  SleepToNs(wake);
  margin_.Woke(MonotonicNs() - wake);
}

void Pacer::Drop(PitTime lost) {
  epochNs_ += static_cast<int64_t>(static_cast<unsigned __int128>(lost) * NS_PER_SECOND / PIT_CLOCK_HZ);
}

}  // namespace zelk::platform
