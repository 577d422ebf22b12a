// The machine without a window: a virtual clock that moves only when the
// program waits, straight to the next thing due (a tick, a retrace edge), so
// a run is exact, repeatable and far faster than real time. The speaker can
// be rendered to a WAV file as the run goes. A watchdog ends a run whose program loops
// without ever waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sound/square_synth.h"
#include "platform/run/wav_writer.h"

namespace zelk::platform {

// What the headless machine reports as free memory, whatever the host has:
// 600 KiB, a PC's conventional memory with the system loaded, so that no
// headless run depends on the machine it runs on.
constexpr uint64_t HEADLESS_FREE_MEMORY = 600 * 1024;

struct HeadlessConfig {
  std::string wavFile;     // empty: no sound file
  uint32_t timeOfDay = 0;  // what the clock of the day reads
  // The processor time the program may run without waiting (0: no
  // watchdog); ten times as long on the real clock ends it as well.
  double watchdogSeconds = 10;
};

class HeadlessMachine : public Machine {
 public:
  // Throws RunFileError when the sound file cannot be written.
  HeadlessMachine(MachineConfig config, HeadlessConfig headless = {});
  ~HeadlessMachine() override;

  uint32_t TimeOfDay() const override { return headless_.timeOfDay; }
  void PaceInRealTime(bool on) override;
  void FallBehind(PitTime clocks) override;
  // 1 January 2000 from the time of day given, with the virtual clock's
  // time since the start on top: the same in every run.
  CalendarTime LocalTime() const override;
  void Release() override;
  // The speaker's samples so far (48 kHz mono), once KeepSamples is on.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // Keeps the speaker's samples in Samples() (the tests look at them).
  void KeepSamples(bool keep) { keepSamples_ = keep; }

 protected:
  void WaitUntil(PitTime due) override;
  uint64_t OwnFreeMemory() const override { return HEADLESS_FREE_MEMORY; }
  void OnSpeakerVoiceChange() override;

 private:
  void RenderSoundUntil(PitTime t);
  void Watch();

  HeadlessConfig headless_;
  // Real-time pacing: the virtual clock read `realTimeFrom_` at the
  // monotonic moment `realTimeNs_`.
  bool realTime_ = false;
  PitTime realTimeFrom_ = 0;
  int64_t realTimeNs_ = 0;
  SquareSynth synth_;
  WavWriter wav_;
  bool keepSamples_ = false;
  uint64_t samplesRendered_ = 0;
  std::vector<int16_t> samples_;
  bool released_ = false;
  std::mutex watchdogMutex_;
  std::condition_variable watchdogWake_;
  bool stopWatchdog_ = false;
  std::thread watchdog_;
};

}  // namespace zelk::platform
