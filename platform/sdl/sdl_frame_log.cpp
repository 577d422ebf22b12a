/*
 * Collects the moments of a window run in memory and turns them into a text report at the end.
 * Without a path from the environment path_ stays empty, and the methods that take a time or write
 * the report return at once. Presented feeds two vectors in step, one for when each present began
 * and one for when it ended; Write derives the intervals and durations from them. Start-up moments
 * come from the wall clock and frame moments from the monotonic one, so the two kinds must not be
 * subtracted from each other.
 */
#include "platform/sdl/sdl_frame_log.h"

#include <sys/resource.h>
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
  // Widened before the multiplication, so that the product is computed in 64 bits.
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One display frame: 800 x 449 dots at 25.175 MHz.
constexpr double FRAME_MS = 1000.0 * 800 * 449 / 25'175'000;

// Distances are absolute, so an early frame counts like a late one. All three stay 0 when there
// are fewer than two moments.
struct Spread {
  double mean = 0;
  double p99Off = 0;  // the 99th percentile of the distance from `around`
  double worstOff = 0;
};

// The spread of the intervals between successive moments.
Spread Intervals(const std::vector<int64_t>& at, double around) {
  Spread spread;
  std::vector<double> off;
  // Starts at 1 because n moments make n - 1 intervals: 0, 14 and 30 ms give 14 and 16, a mean of
  // 15, and distances of about 0.27 and 1.73 from a nominal 14.27.
  for (size_t i = 1; i < at.size(); ++i) {
    const double ms = static_cast<double>(at[i] - at[i - 1]) / 1e6;
    spread.mean += ms;
    off.push_back(std::abs(ms - around));
  }
  if (off.empty()) return spread;
  spread.mean /= static_cast<double>(off.size());
  std::sort(off.begin(), off.end());
  // With 200 intervals this is index 198, the second largest; with 100 or fewer it is the last,
  // the same as worstOff.
  spread.p99Off = off[std::min(off.size() - 1, off.size() * 99 / 100)];
  spread.worstOff = off.back();
  return spread;
}

}  // namespace

FrameLog::FrameLog() {
  if (const char* path = std::getenv("ZELK_FRAME_LOG"); path && *path) {
    path_ = path;
    createdNs_ = WallNs();
    // Room for 65536 frames, about 15 minutes at the nominal rate, before a push_back has to move
    // the vector during a frame.
    presents_.reserve(1 << 16);
    began_.reserve(1 << 16);
  }
}

void FrameLog::VideoReady() {
  // Zero means not yet seen, so only the first call is recorded.
  if (On() && videoReadyNs_ == 0) videoReadyNs_ = WallNs();
}

void FrameLog::WindowOpened() {
  if (On() && windowOpenNs_ == 0) windowOpenNs_ = WallNs();
}

void FrameLog::Presented(int64_t beganNs) {
  if (!On()) return;
  if (firstPresentNs_ == 0) {
    firstPresentNs_ = WallNs();
    rusage used{};
    // RUSAGE_SELF covers all threads of the process, not just the one presenting.
    getrusage(RUSAGE_SELF, &used);
    const auto ns = [](const timeval& t) {
      return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1000;
    };
    firstPresentCpuNs_ = ns(used.ru_utime) + ns(used.ru_stime);
    firstPresentWaits_ = used.ru_nvcsw;
  }
  // The end of the present is taken here, and both vectors grow together, so index i is the same
  // frame in each.
  presents_.push_back(Pacer::MonotonicNs());
  began_.push_back(beganNs);
}

void FrameLog::Drawn() {
  if (On() && firstDrawnNs_ == 0) firstDrawnNs_ = WallNs();
}

void FrameLog::Write(const AudioStats& audio) const {
  if (!On()) return;
  // Mode "w" replaces an earlier log at the same path.
  FILE* f = std::fopen(path_.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "zelk: cannot write %s\n", path_.c_str());
    return;
  }
  const Spread handed = Intervals(presents_, FRAME_MS);
  const Spread begun = Intervals(began_, FRAME_MS);
  std::vector<double> presenting;
  // Begun at 5 ms and handed over at 7.5 ms gives 2.5.
  for (size_t i = 0; i < presents_.size(); ++i) presenting.push_back(static_cast<double>(presents_[i] - began_[i]) / 1e6);
  std::sort(presenting.begin(), presenting.end());
  double presentingMean = 0;
  for (double ms : presenting) presentingMean += ms;
  // With no frames presented, the mean and the percentile stay 0.
  if (!presenting.empty()) presentingMean /= static_cast<double>(presenting.size());
  const double presentingP99 =
      presenting.empty() ? 0 : presenting[std::min(presenting.size() - 1, presenting.size() * 99 / 100)];

  std::fprintf(f, "# zelk frame log (window backend)\n");
  // A start-up moment that never came is written as 0.
  std::fprintf(f, "created_realtime_ns %lld\n", static_cast<long long>(createdNs_));
  std::fprintf(f, "video_ready_realtime_ns %lld\n", static_cast<long long>(videoReadyNs_));
  std::fprintf(f, "window_open_realtime_ns %lld\n", static_cast<long long>(windowOpenNs_));
  std::fprintf(f, "first_present_realtime_ns %lld\n", static_cast<long long>(firstPresentNs_));
  std::fprintf(f, "first_drawn_realtime_ns %lld\n", static_cast<long long>(firstDrawnNs_));
  std::fprintf(f, "first_present_cpu_ms %.1f\n", firstPresentCpuNs_ / 1e6);
  std::fprintf(f, "first_present_waits %lld\n", static_cast<long long>(firstPresentWaits_));
  std::fprintf(f, "presents %zu\n", presents_.size());
  std::fprintf(f, "frame_nominal_ms %.4f\n", FRAME_MS);
  std::fprintf(f, "scheduling %s\n", scheduling_);
  // Between the pictures handed over: what the player sees.
  std::fprintf(f, "interval_mean_ms %.4f\n", handed.mean);
  std::fprintf(f, "interval_p99_off_ms %.4f\n", handed.p99Off);
  std::fprintf(f, "interval_max_off_ms %.4f\n", handed.worstOff);
  // Between the presents begun, as the frame thread woke for them.
  std::fprintf(f, "begun_interval_p99_off_ms %.4f\n", begun.p99Off);
  // From a present begun to its picture handed over.
  std::fprintf(f, "present_mean_ms %.4f\n", presentingMean);
  std::fprintf(f, "present_p99_ms %.4f\n", presentingP99);
  // Reported on its own: the intervals above are not shortened by it.
  std::fprintf(f, "paused_ms %.1f\n", pausedNs_ / 1e6);
  std::fprintf(f, "server_waits %llu\n", static_cast<unsigned long long>(serverWaits_));
  std::fprintf(f, "audio_buffer_samples %d\n", audio.bufferSamples);
  std::fprintf(f, "audio_rate %d\n", audio.sampleRate);
  std::fprintf(f, "audio_changes %llu\n", static_cast<unsigned long long>(audio.changesHeard));
  std::fprintf(f, "audio_pickup_mean_ms %.3f\n", audio.meanPickupMs);
  std::fprintf(f, "audio_pickup_max_ms %.3f\n", audio.maxPickupMs);
  for (int64_t t : presents_) std::fprintf(f, "present_ns %lld\n", static_cast<long long>(t));
  std::fclose(f);
}

}  // namespace zelk::platform
