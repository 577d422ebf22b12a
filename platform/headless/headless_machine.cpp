#include "platform/headless/headless_machine.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zelk::platform {

HeadlessMachine::HeadlessMachine(MachineConfig config, HeadlessConfig headless)
    : Machine(std::move(config)), headless_(std::move(headless)) {
  if (!headless_.wavFile.empty()) wav_.Open(headless_.wavFile, SquareSynth::SAMPLE_RATE);
  synth_.SetVoice(Config().speaker);
  if (headless_.watchdogSeconds > 0) {
    try {
      watchdog_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
      // A machine without threads (the page's WebAssembly, which plays a
      // replay headless) runs without the watchdog.
    }
  }
}

HeadlessMachine::~HeadlessMachine() {
  Release();
  {
    const std::lock_guard<std::mutex> lock(watchdogMutex_);
    stopWatchdog_ = true;
  }
  watchdogWake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

void HeadlessMachine::Release() {
  if (released_) return;
  released_ = true;
  if (!wav_.Close()) FailRunFile(wav_.Problem());
}

namespace {

constexpr int64_t NS_PER_SECOND = 1'000'000'000;
// Further behind the real clock than this, the clock is set anew rather
// than run fast to catch up.
constexpr int64_t MAX_LAG_NS = 100'000'000;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

}  // namespace

void HeadlessMachine::PaceInRealTime(bool on) {
  if (on == realTime_) return;
  realTime_ = on;
  realTimeFrom_ = Now();
  realTimeNs_ = MonotonicNs();
}

void HeadlessMachine::FallBehind(PitTime clocks) {
  if (realTime_) {
    realTimeNs_ +=
        static_cast<int64_t>(static_cast<unsigned __int128>(clocks) * NS_PER_SECOND / PIT_CLOCK_HZ);
  }
}

void HeadlessMachine::WaitUntil(PitTime due) {
  if (due <= Now()) return;
  if (realTime_) {
    const int64_t at =
        realTimeNs_ + static_cast<int64_t>(static_cast<unsigned __int128>(due - realTimeFrom_) *
                                           NS_PER_SECOND / PIT_CLOCK_HZ);
    const int64_t now = MonotonicNs();
    if (now - at > MAX_LAG_NS) {
      realTimeFrom_ = due;
      realTimeNs_ = now;
    } else if (at > now) {
      timespec t{static_cast<time_t>(at / NS_PER_SECOND), static_cast<long>(at % NS_PER_SECOND)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
      }
    }
  }
  RenderSoundUntil(due);
  SetNow(due);
}

void HeadlessMachine::OnSpeakerVoiceChange() {
  // What sounded until now, as it sounded.
  RenderSoundUntil(Now());
  synth_.SetVoice(Config().speaker);
}

void HeadlessMachine::RenderSoundUntil(PitTime t) {
  if (!keepSamples_ && !wav_.IsOpen()) return;
  const uint64_t target = t * SquareSynth::SAMPLE_RATE / PIT_CLOCK_HZ;
  if (target <= samplesRendered_) return;
  synth_.Set(SpeakerIsOn(), SpeakerCurrentDivisor());
  // A chunk at a time: a long wait is no more memory than a short one.
  int16_t chunk[4096];
  while (samplesRendered_ < target) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(target - samplesRendered_, std::size(chunk)));
    synth_.Render(chunk, count);
    if (keepSamples_) samples_.insert(samples_.end(), chunk, chunk + count);
    if (wav_.IsOpen() && !wav_.Write(chunk, count)) {
      FailRunFile(wav_.Problem());
      wav_.Close();
    }
    samplesRendered_ += count;
  }
}

namespace {

// The processor time this process has had. A loop that never waits spends
// it as fast as the machine lets it; a program that only gets less of the
// processor, on a machine busy with other work, does not.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / NS_PER_SECOND;
}

// A program that has not waited for this many times the limit on the
// real clock has stopped somewhere that spends no processor time.
constexpr double REAL_TIME_FACTOR = 10;

}  // namespace

void HeadlessMachine::Watch() {
  using namespace std::chrono;
  uint64_t seen = IdleCount();
  auto since = steady_clock::now();
  double processorSince = ProcessorSeconds();
  std::unique_lock<std::mutex> lock(watchdogMutex_);
  while (!watchdogWake_.wait_for(lock, milliseconds(50), [this] { return stopWatchdog_; })) {
    const uint64_t count = IdleCount();
    if (count != seen) {
      seen = count;
      since = steady_clock::now();
      processorSince = ProcessorSeconds();
      continue;
    }
    const double running = ProcessorSeconds() - processorSince;
    const double real = duration<double>(steady_clock::now() - since).count();
    if (running >= headless_.watchdogSeconds || real >= REAL_TIME_FACTOR * headless_.watchdogSeconds) {
      std::fprintf(stderr,
                   "zelk: headless watchdog: the program has not waited for %.0f s (%.0f s of processor "
                   "time); it was last in '%s'\n",
                   real, running, LastWait());
      std::fflush(stderr);
      _exit(3);
    }
  }
}

CalendarTime HeadlessMachine::LocalTime() const {
  const uint64_t seconds = headless_.timeOfDay / 100 + Now() / PIT_CLOCK_HZ;
  CalendarTime t;
  const uint64_t days = seconds / 86400;
  t.hour = static_cast<int>(seconds / 3600 % 24);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  // January has 31 days; a run of a month is not one anybody makes.
  t.day = static_cast<int>(1 + days % 31);
  return t;
}

}  // namespace zelk::platform
