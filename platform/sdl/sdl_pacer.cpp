#include "platform/sdl/sdl_pacer.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace zelk::platform {
namespace {

constexpr int64_t NS_PER_SECOND = 1'000'000'000;
// A precise sleep wakes early by the wake-ups' usual lateness and this
// much more, and spins the rest.
constexpr int64_t SPIN_NS = 5'000;
constexpr int64_t MAX_EARLY_NS = 300'000;

void SleepToNs(int64_t ns) {
  timespec at{static_cast<time_t>(ns / NS_PER_SECOND), static_cast<long>(ns % NS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

Pacer::Pacer() : epochNs_(MonotonicNs()) {
  // Wake-ups as asked, not up to the default 50 microseconds later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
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
  const int64_t wake = deadline - std::min(wakeLatenessNs_ + SPIN_NS, MAX_EARLY_NS);
  if (wake > MonotonicNs()) {
    SleepToNs(wake);
    const int64_t late = MonotonicNs() - wake;
    wakeLatenessNs_ += (late - wakeLatenessNs_) / 8;
  }
  while (MonotonicNs() < deadline) CpuRelax();
}

void Pacer::Drop(PitTime lost) {
  epochNs_ += static_cast<int64_t>(static_cast<unsigned __int128>(lost) * NS_PER_SECOND / PIT_CLOCK_HZ);
}

}  // namespace zelk::platform
