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
  // SDL's video is up (its connection to the window system made).
  void VideoReady();
  void WindowOpened();
  // How the frame thread is scheduled, for the log.
  void Scheduled(const char* how) { scheduling_ = how; }
  // A picture handed over to the window system, now: its present began at
  // `beganNs` (monotonic) and ends once the window system has it (sent to
  // the X server through the memory the window shares with it; through
  // SDL's window surface, once the server has answered that it copied it).
  void Presented(int64_t beganNs);
  // A present sent the window system pixels (the first picture that is not
  // black, where the window's background shows the black).
  void Drawn();
  void Paused(int64_t ns) { pausedNs_ += ns; }
  // The frames the X server had not read when the next one was drawn.
  void ServerWaits(uint64_t frames) { serverWaits_ = frames; }
  void Write(const AudioStats& audio) const;

 private:
  std::string path_;
  int64_t createdNs_ = 0;     // wall clock
  int64_t videoReadyNs_ = 0;  // wall clock
  int64_t windowOpenNs_ = 0;  // wall clock
  int64_t firstPresentNs_ = 0;
  int64_t firstDrawnNs_ = 0;
  // The program's processor time and its waits (the times it gave up the
  // processor: each a round trip to the window system, a file read, a
  // child waited for) from its start to the first frame. On a busy machine
  // every wait costs a turn behind the others, so the two tell what the
  // start-up's time is made of.
  int64_t firstPresentCpuNs_ = 0;
  int64_t firstPresentWaits_ = 0;
  int64_t pausedNs_ = 0;
  uint64_t serverWaits_ = 0;
  const char* scheduling_ = "normal";
  std::vector<int64_t> presents_;  // monotonic, each picture handed over
  std::vector<int64_t> began_;     // monotonic, each present begun
};

}  // namespace zelk::platform
