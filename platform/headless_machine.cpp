/*
 * Runs the program on a virtual clock that never sleeps: WaitUntil renders the sound up to the due
 * time, then jumps the clock there. A second thread polls the idle count and ends the process when
 * it stands still too long. The destructor closes the sound file before it stops and joins that
 * thread.
 */
#include "platform/headless_machine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zelk::platform {

HeadlessMachine::HeadlessMachine(MachineConfig config, HeadlessConfig headless)
    : Machine(std::move(config)), headless_(std::move(headless)) {
  if (!headless_.wavFile.empty()) wav_.Open(headless_.wavFile, SquareSynth::SAMPLE_RATE);
  if (headless_.watchdogSeconds > 0) watchdog_ = std::thread([this] { Watch(); });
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
  // Lets the destructor call this again after an explicit Release.
  if (released_) return;
  released_ = true;
  if (!wav_.Close()) FailRunFile(wav_.Problem());
}

void HeadlessMachine::WaitUntil(PitTime due) {
  if (due > Now()) {
    RenderSoundUntil(due);
    SetNow(due);
  }
}

void HeadlessMachine::RenderSoundUntil(PitTime t) {
  if (!keepSamples_ && !wav_.IsOpen()) return;
  // Counted from time zero rather than added up per wait, so rounding does not accumulate: t equal
  // to PIT_CLOCK_HZ gives exactly SAMPLE_RATE samples.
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

void HeadlessMachine::Watch() {
  using namespace std::chrono;
  uint64_t seen = IdleCount();
  auto since = steady_clock::now();
  std::unique_lock<std::mutex> lock(watchdogMutex_);
  // Returns true only once stopWatchdog_ is set; each 50 ms timeout returns false and runs the
  // check below. Waiting on the condition lets the destructor end the thread without sitting out
  // the interval.
  while (!watchdogWake_.wait_for(lock, milliseconds(50), [this] { return stopWatchdog_; })) {
    const uint64_t count = IdleCount();
    if (count != seen) {
      seen = count;
      since = steady_clock::now();
      continue;
    }
    if (duration<double>(steady_clock::now() - since).count() >= headless_.watchdogSeconds) {
      std::fprintf(stderr,
                   "zelk: headless watchdog: the program has not waited for %.0f s; it was last in "
                   "'%s'\n",
                   headless_.watchdogSeconds, LastWait());
      std::fflush(stderr);
      // Ends the process without running destructors or flushing stdio while the program's thread
      // is still looping, hence the explicit fflush above.
      _exit(3);
    }
  }
}

}  // namespace zelk::platform
