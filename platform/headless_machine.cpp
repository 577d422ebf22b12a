#include "platform/headless_machine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace zelk::platform {

HeadlessMachine::HeadlessMachine(MachineConfig config, HeadlessConfig headless)
    : Machine(std::move(config)), headless_(std::move(headless)) {
  keepSamples_ = !headless_.wavFile.empty();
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
  if (released_) return;
  released_ = true;
  if (!headless_.wavFile.empty() && !WriteWav(headless_.wavFile, samples_, SquareSynth::SAMPLE_RATE)) {
    std::fprintf(stderr, "zelk: cannot write %s\n", headless_.wavFile.c_str());
  }
}

void HeadlessMachine::WaitUntil(PitTime due) {
  if (due > Now()) {
    RenderSoundUntil(due);
    SetNow(due);
  }
}

void HeadlessMachine::RenderSoundUntil(PitTime t) {
  if (!keepSamples_) return;
  const uint64_t target = t * SquareSynth::SAMPLE_RATE / PIT_CLOCK_HZ;
  if (target <= samplesRendered_) return;
  synth_.Set(SpeakerIsOn(), SpeakerCurrentDivisor());
  const size_t count = static_cast<size_t>(target - samplesRendered_);
  const size_t at = samples_.size();
  samples_.resize(at + count);
  synth_.Render(samples_.data() + at, count);
  samplesRendered_ = target;
}

void HeadlessMachine::Watch() {
  using namespace std::chrono;
  uint64_t seen = IdleCount();
  auto since = steady_clock::now();
  std::unique_lock<std::mutex> lock(watchdogMutex_);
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
      _exit(3);
    }
  }
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(sampleRate));
  u32(static_cast<uint32_t>(sampleRate) * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return std::fclose(f) == 0;
}

}  // namespace zelk::platform
