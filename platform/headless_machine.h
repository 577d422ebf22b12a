// The machine without a window: a virtual clock that moves only when the
// program waits, straight to the next thing due (a tick, a retrace edge), so
// a run is exact, repeatable and far faster than real time. The speaker can
// be rendered to a WAV file. A watchdog ends a run whose program loops
// without ever waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/square_synth.h"

namespace zelk::platform {

// What the headless machine reports as free memory, whatever the host has:
// 600 KiB, a PC's conventional memory with the system loaded, so that no
// headless run depends on the machine it runs on.
constexpr uint64_t HEADLESS_FREE_MEMORY = 600 * 1024;

struct HeadlessConfig {
  std::string wavFile;          // empty: no sound file
  uint32_t timeOfDay = 0;       // what the clock of the day reads
  double watchdogSeconds = 10;  // 0: no watchdog
};

class HeadlessMachine : public Machine {
 public:
  HeadlessMachine(MachineConfig config, HeadlessConfig headless = {});
  ~HeadlessMachine() override;

  uint32_t TimeOfDay() const override { return headless_.timeOfDay; }
  void Release() override;
  // The speaker's samples so far (48 kHz mono), whether or not a file is kept.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // Renders the speaker into Samples() (on by default when wavFile is set).
  void KeepSamples(bool keep) { keepSamples_ = keep; }

 protected:
  void WaitUntil(PitTime due) override;
  uint64_t OwnFreeMemory() const override { return HEADLESS_FREE_MEMORY; }

 private:
  void RenderSoundUntil(PitTime t);
  void Watch();

  HeadlessConfig headless_;
  SquareSynth synth_;
  bool keepSamples_ = false;
  uint64_t samplesRendered_ = 0;
  std::vector<int16_t> samples_;
  bool released_ = false;
  std::mutex watchdogMutex_;
  std::condition_variable watchdogWake_;
  bool stopWatchdog_ = false;
  std::thread watchdog_;
};

// Writes 16-bit mono PCM as a WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);

}  // namespace zelk::platform
