// Timings of a window run, for the benchmark: kept only when the environment
// variable ZELK_FRAME_LOG names a file, and written there when the machine is
// released. Times are the monotonic clock's (intervals) and the wall clock's
// (start-up, to compare with the moment the program was launched).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/sdl_audio.h"

namespace zelk::platform {

class FrameLog {
 public:
  FrameLog();
  bool On() const { return !path_.empty(); }
  void WindowOpened();
  void Presented();
  void Paused(int64_t ns) { pausedNs_ += ns; }
  void Write(const AudioStats& audio) const;

 private:
  std::string path_;
  int64_t createdNs_ = 0;     // wall clock
  int64_t windowOpenNs_ = 0;  // wall clock
  int64_t firstPresentNs_ = 0;
  int64_t pausedNs_ = 0;
  std::vector<int64_t> presents_;  // monotonic
};

}  // namespace zelk::platform
