#include "platform/sdl/sdl_frame_log.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

int64_t WallNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One display frame: 800 x 449 dots at 25.175 MHz.
constexpr double FRAME_MS = 1000.0 * 800 * 449 / 25'175'000;

}  // namespace

FrameLog::FrameLog() {
  if (const char* path = std::getenv("ZELK_FRAME_LOG"); path && *path) {
    path_ = path;
    createdNs_ = WallNs();
    presents_.reserve(1 << 16);
  }
}

void FrameLog::WindowOpened() {
  if (On() && windowOpenNs_ == 0) windowOpenNs_ = WallNs();
}

void FrameLog::Presented() {
  if (!On()) return;
  if (firstPresentNs_ == 0) firstPresentNs_ = WallNs();
  presents_.push_back(Pacer::MonotonicNs());
}

void FrameLog::Write(const AudioStats& audio) const {
  if (!On()) return;
  FILE* f = std::fopen(path_.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "zelk: cannot write %s\n", path_.c_str());
    return;
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < presents_.size(); ++i) intervals.push_back((presents_[i] - presents_[i - 1]) / 1e6);
  double mean = 0;
  for (double ms : intervals) mean += ms;
  if (!intervals.empty()) mean /= static_cast<double>(intervals.size());
  std::vector<double> off;
  for (double ms : intervals) off.push_back(std::abs(ms - FRAME_MS));
  std::sort(off.begin(), off.end());
  const double p99 = off.empty() ? 0 : off[std::min(off.size() - 1, off.size() * 99 / 100)];
  const double worst = off.empty() ? 0 : off.back();

  std::fprintf(f, "# zelk frame log (window backend)\n");
  std::fprintf(f, "created_realtime_ns %lld\n", static_cast<long long>(createdNs_));
  std::fprintf(f, "window_open_realtime_ns %lld\n", static_cast<long long>(windowOpenNs_));
  std::fprintf(f, "first_present_realtime_ns %lld\n", static_cast<long long>(firstPresentNs_));
  std::fprintf(f, "presents %zu\n", presents_.size());
  std::fprintf(f, "frame_nominal_ms %.4f\n", FRAME_MS);
  std::fprintf(f, "interval_mean_ms %.4f\n", mean);
  std::fprintf(f, "interval_p99_off_ms %.4f\n", p99);
  std::fprintf(f, "interval_max_off_ms %.4f\n", worst);
  std::fprintf(f, "paused_ms %.1f\n", pausedNs_ / 1e6);
  std::fprintf(f, "audio_buffer_samples %d\n", audio.bufferSamples);
  std::fprintf(f, "audio_rate %d\n", audio.sampleRate);
  std::fprintf(f, "audio_changes %llu\n", static_cast<unsigned long long>(audio.changesHeard));
  std::fprintf(f, "audio_pickup_mean_ms %.3f\n", audio.meanPickupMs);
  std::fprintf(f, "audio_pickup_max_ms %.3f\n", audio.maxPickupMs);
  for (int64_t t : presents_) std::fprintf(f, "present_ns %lld\n", static_cast<long long>(t));
  std::fclose(f);
}

}  // namespace zelk::platform
