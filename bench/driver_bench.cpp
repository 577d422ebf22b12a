// What a computer driver's decision costs a frame: the autopilot and each
// rival level, driving laps of each track through the real car steps. Only
// the decision is timed; the allocations counted in it are shown too (the
// goal is none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "core/settings.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/headless/headless_machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/lap_progress.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/rival.h"
#include "race/track_data.h"
#include "tests/support/counting_new.h"
#include "tests/support/quiet_machine.h"

namespace {

using namespace zelk;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path DataDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A headless machine with the car graphics and one track loaded.
class Track {
 public:
  explicit Track(int number)
      : machine_(testing::QuietConfig(), testing::NoWatchdog()),
        file_(ReadFile(DataDir() / ("bana" + std::to_string(number) + ".lev"))) {
    platform::SetMachine(&machine_);
    gfx::InitGraphics();
    race::SetDefaultKeys();
    gfx::BackgroundBuffer = file_.data();
    core::gameSettings = core::GameSettings{};
    core::gameSettings.laps = 9;
  }
  ~Track() {
    gfx::ReleaseCarTextures();
    gfx::BackgroundBuffer = nullptr;
    platform::SetMachine(nullptr);
  }
  bool Loaded() const { return file_.size() == static_cast<size_t>(gfx::TRACK_FILE_SIZE); }

  // Car 2 on the grid, the race clock at 0 and the drivers' plans made.
  void Start() {
    race::ReadTrackData(gfx::BackgroundBuffer);
    race::Car& c = race::cars[2];
    c = race::Car{};
    c.x = race::trackData.car2StartX;
    c.y = race::trackData.car2StartY;
    for (int i = 1; i <= race::trackData.checkpointCount; ++i) c.checkpointPassed[i] = true;
    std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
    race::raceClock = 0;
    frame_ = 0;
    race::PrepareRivals();
  }
  // One racing frame of car 2 with `input`; false once the car has finished
  // and stopped.
  bool Frame(const race::CarInput& input) {
    race::DrawRaceCar(2);
    race::MoveCar(2, input);
    race::CheckLapProgress(2);
    gfx::RestoreCarBackground(2);
    race::raceClock = static_cast<uint32_t>(++frame_ * 100.0 / 70.086);
    const race::Car& c = race::cars[2];
    return !(c.finished && c.speed < 0.01) && frame_ < 70 * 60 * 9;
  }

 private:
  platform::HeadlessMachine machine_;
  std::vector<uint8_t> file_;
  uint32_t frame_ = 0;
};

void Decisions(benchmark::State& state, race::Driver driver) {
  Track track(static_cast<int>(state.range(0)));
  if (!track.Loaded()) {
    state.SkipWithError("no track file beside the benchmark");
    return;
  }
  track.Start();
  race::CarInput input;
  size_t decisions = 0;
  zelk::testing::allocationsCounted = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    zelk::testing::countingAllocations = true;
    input = driver == race::Driver::Autopilot ? race::DecideInput(2) : race::DecideRivalInput(2, driver);
    zelk::testing::countingAllocations = false;
    const auto end = Clock::now();
    benchmark::DoNotOptimize(input);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++decisions;
    if (!track.Frame(input)) track.Start();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(zelk::testing::allocationsCounted) / static_cast<double>(decisions);
}

void BM_AutopilotDecision(benchmark::State& state) { Decisions(state, race::Driver::Autopilot); }
void BM_RookieDecision(benchmark::State& state) { Decisions(state, race::Driver::Rookie); }
void BM_ProDecision(benchmark::State& state) { Decisions(state, race::Driver::Pro); }
void BM_AceDecision(benchmark::State& state) { Decisions(state, race::Driver::Ace); }

// What the two clock readings around a decision cost alone: the floor under
// the figures below.
void BM_ClockReadings(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_ClockReadings)->UseManualTime()->Unit(benchmark::kNanosecond);

// The argument is the track; goal: under 2 us a decision, no allocation.
BENCHMARK(BM_AutopilotDecision)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RookieDecision)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ProDecision)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kNanosecond);
BENCHMARK(BM_AceDecision)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kNanosecond);

}  // namespace
