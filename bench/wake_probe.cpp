// How close to its display frames the window's pacer wakes under each way
// of asking the scheduler, with whatever else the machine is running: the
// frame interval's mean, 99th percentile and worst distance from the
// display's 14.268 ms, and the processor time the waits cost.
//
//   wake_probe [SECONDS]
//
// The ways: the pacer as the game runs it (the normal policy, a 100 us
// slice asked for); a plain absolute sleep and a timerfd, with no margin;
// the pacer with the kernel's default slice; and the round-robin real-time policy at
// its lowest priority, where the system permits it (a user with a
// real-time limit, or a privileged one). Figures only.
#include <sched.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sdl/sdl_pacer.h"

namespace {

using namespace zelk::platform;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Frames of waits to the retraces, as the window waits: the moments it
// woke, in nanoseconds.
enum class Wait { Pacer, Sleep, TimerFd };

// `after` runs once the pacer has asked for its slice.
std::vector<int64_t> Frames(int frames, Wait wait, bool (*after)()) {
  Pacer pacer;
  if (after != nullptr && !after()) return {};
  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  std::vector<int64_t> woke;
  woke.reserve(static_cast<size_t>(frames));
  const PitTime start = pacer.Now();
  uint64_t k = 1;
  while (RetraceStart(k) <= start) ++k;
  for (int f = 0; f < frames; ++f, ++k) {
    const PitTime due = RetraceStart(k);
    const int64_t at = pacer.NsAt(due);
    const timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    if (wait == Wait::Pacer) {
      pacer.SleepUntil(due, true);
    } else if (wait == Wait::Sleep) {
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
    } else {
      const itimerspec spec{{0, 0}, ts};
      uint64_t expirations = 0;
      if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &spec, nullptr) != 0 ||
          read(timer, &expirations, sizeof expirations) < 0) {
        return {};
      }
    }
    woke.push_back(Pacer::MonotonicNs());
  }
  close(timer);
  return woke;
}

void Report(const char* name, const std::vector<int64_t>& woke, double cpu, double seconds) {
  const double nominal = 1e3 * static_cast<double>(RETRACE_NUM) / RETRACE_DEN / PIT_CLOCK_HZ;
  std::vector<double> off;
  double sum = 0;
  for (size_t i = 1; i < woke.size(); ++i) {
    const double ms = static_cast<double>(woke[i] - woke[i - 1]) / 1e6;
    sum += ms;
    off.push_back(std::fabs(ms - nominal));
  }
  std::sort(off.begin(), off.end());
  const double p99 = off[std::min(off.size() - 1, off.size() * 99 / 100)];
  std::printf("%-48s interval mean %.4f ms, 99th percentile %.4f ms off, worst %.3f ms off; %.2f %% of a core\n",
              name, sum / static_cast<double>(off.size()), p99, off.back(), 100.0 * cpu / seconds);
}

void Probe(const char* name, int frames, Wait wait, bool (*after)() = nullptr) {
  const double cpu0 = CpuSeconds();
  const int64_t t0 = Pacer::MonotonicNs();
  const std::vector<int64_t> woke = Frames(frames, wait, after);
  const double seconds = static_cast<double>(Pacer::MonotonicNs() - t0) / 1e9;
  if (woke.size() < 2) return;
  Report(name, woke, CpuSeconds() - cpu0, seconds);
}

bool DefaultSlice() { return AskForSlice(0); }

bool RoundRobin() {
  sched_param rr{};
  rr.sched_priority = sched_get_priority_min(SCHED_RR);
  if (sched_setscheduler(0, SCHED_RR, &rr) == 0) return true;
  struct rlimit limit {};
  getrlimit(RLIMIT_RTPRIO, &limit);
  std::printf("%-48s not permitted here (%s; real-time priority limit %lu)\n", "round-robin real-time policy",
              std::strerror(errno), static_cast<unsigned long>(limit.rlim_cur));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int frames = std::max(100, static_cast<int>(seconds * 70.086));
  Probe("the game's pacer (normal policy, 100 us slice)", frames, Wait::Pacer);
  Probe("absolute sleeps, no margin (100 us slice)", frames, Wait::Sleep);
  Probe("a timerfd, no margin (100 us slice)", frames, Wait::TimerFd);
  Probe("the pacer with the kernel's default slice", frames, Wait::Pacer, &DefaultSlice);
  Probe("the pacer, round-robin real-time priority 1", frames, Wait::Pacer, &RoundRobin);
  return 0;
}
