// How close to its display frames the window's pacer wakes under each way
// of asking the scheduler, with whatever else the machine is running: the
// frame interval's mean, 99th percentile and worst distance from the
// display's 14.268 ms, and the processor time the waits cost.
//
//   wake_probe [SECONDS]
//
// The ways: the pacer as the game runs it (the round-robin real-time
// policy at its lowest priority where the system grants it, the normal
// policy with a 100 us slice where it is refused); the pacer at the normal
// policy with a 100 us slice; a plain absolute sleep and a timerfd, with no
// margin; the pacer with the kernel's default slice. Each runs in a thread
// of its own, at the normal policy until it asks. Figures only.
#include <sched.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sdl/frame_priority.h"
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
std::vector<int64_t> Frames(int frames, Wait wait, void (*after)()) {
  Pacer pacer;
  if (after != nullptr) after();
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

void Report(const std::string& name, const std::vector<int64_t>& woke, double cpu, double seconds) {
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
  std::printf("%-66s interval mean %.4f ms, 99th percentile %.4f ms off, worst %.3f ms off; %.2f %% of a core\n",
              name.c_str(), sum / static_cast<double>(off.size()), p99, off.back(), 100.0 * cpu / seconds);
}

// How the game's way came out, for its line.
FramePriority g_granted = FramePriority::Normal;

void AsTheGame() { g_granted = AskForRealTime(); }
void DefaultSlice() { AskForSlice(0); }

void Probe(std::string name, int frames, Wait wait, void (*after)() = nullptr) {
  std::thread([&] {
    const double cpu0 = CpuSeconds();
    const int64_t t0 = Pacer::MonotonicNs();
    const std::vector<int64_t> woke = Frames(frames, wait, after);
    const double seconds = static_cast<double>(Pacer::MonotonicNs() - t0) / 1e9;
    if (after == &AsTheGame) name += FramePriorityName(g_granted);
    if (woke.size() >= 2) Report(name, woke, CpuSeconds() - cpu0, seconds);
  }).join();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int frames = std::max(100, static_cast<int>(seconds * 70.086));
  Probe("the game's pacer, as the game runs it: ", frames, Wait::Pacer, &AsTheGame);
  Probe("the pacer, normal policy, 100 us slice", frames, Wait::Pacer);
  Probe("absolute sleeps, no margin (100 us slice)", frames, Wait::Sleep);
  Probe("a timerfd, no margin (100 us slice)", frames, Wait::TimerFd);
  Probe("the pacer with the kernel's default slice", frames, Wait::Pacer, &DefaultSlice);
  return 0;
}
