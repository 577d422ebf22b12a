// What a computer driver's decision costs a frame: the autopilot and each
// rival level, driving laps of each track in the game's own racing frames.
// Only the decision is timed; the allocations counted in it are shown too
// (the goal is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/headless/headless_machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_runner.h"
#include "race/rival.h"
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

// A headless machine with the car graphics and one track loaded, car 2
// racing with `driver` at its wheel in the game's own racing frames (the
// autopilot beside a second player who holds no key, a rival in a
// one-player race).
class Track {
 public:
  Track(int number, race::Driver driver)
      : machine_(testing::QuietConfig(), testing::NoWatchdog()),
        file_(ReadFile(DataDir() / ("bana" + std::to_string(number) + ".lev"))),
        driver_(driver) {
    platform::SetMachine(&machine_);
    gfx::InitGraphics();
    race::SetDefaultKeys();
    core::gameSettings = core::GameSettings{};
    core::gameSettings.laps = 9;
    core::gameSettings.players = driver == race::Driver::Autopilot ? 2 : 1;
    core::gameSettings.rival = race::LevelOf(driver);
    race::EngageAutopilot(false, driver == race::Driver::Autopilot);
  }
  ~Track() {
    runner_.reset();
    race::ReleaseDrivers();
    race::EngageAutopilot(false, false);
    gfx::ReleaseCarTextures();
    gfx::BackgroundBuffer = nullptr;
    platform::SetMachine(nullptr);
  }
  bool Loaded() const { return file_.size() == static_cast<size_t>(gfx::TRACK_FILE_SIZE); }

  // Car 2 on the grid of the track as loaded, at "GO!".
  void Start() {
    runner_.reset();
    picture_ = file_;
    gfx::BackgroundBuffer = picture_.data();
    runner_.emplace();
  }
  // The decision car 2's driver takes in the coming frame.
  race::CarInput Decide() {
    race::RaceState& race = runner_->Race();
    return driver_ == race::Driver::Autopilot ? race::DecideInput(race, 2)
                                              : race::DecideRivalInput(race, 2, driver_);
  }
  // The coming racing frame with car 2 at `input`; false once car 2 has
  // finished and stopped (or nine minutes have passed).
  bool Frame(const race::CarInput& input) {
    race::CarInput inputs[3] = {};
    inputs[2] = input;
    runner_->Run(inputs);
    const race::Car& c = runner_->Race().cars[2];
    return !(c.finished && c.speed < 0.01) && runner_->Frame() < 70 * 60 * 9;
  }

 private:
  platform::HeadlessMachine machine_;
  std::vector<uint8_t> file_;
  std::vector<uint8_t> picture_;
  race::Driver driver_;
  std::optional<race::RaceRunner> runner_;
};

// A decision takes microseconds; one that took this long was interrupted
// (the thread put off a processor on a busy machine), and what it shows is
// the scheduler's wait, not the decision's work.
constexpr double INTERRUPTED = 50e-6;

void Decisions(benchmark::State& state, race::Driver driver) {
  Track track(static_cast<int>(state.range(0)), driver);
  if (!track.Loaded()) {
    state.SkipWithError("no track file beside the benchmark");
    return;
  }
  track.Start();
  race::CarInput input;
  size_t decisions = 0;
  size_t interrupted = 0;
  double uninterruptedTime = 0;
  zelk::testing::allocationsCounted = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    zelk::testing::countingAllocations = true;
    input = track.Decide();
    zelk::testing::countingAllocations = false;
    const auto end = Clock::now();
    benchmark::DoNotOptimize(input);
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    ++decisions;
    if (seconds < INTERRUPTED) {
      uninterruptedTime += seconds;
    } else {
      ++interrupted;
    }
    if (!track.Frame(input)) track.Start();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(zelk::testing::allocationsCounted) / static_cast<double>(decisions);
  // The mean of the decisions that ran on, and how many in a million did not.
  state.counters["uninterrupted_ns"] = 1e9 * uninterruptedTime / static_cast<double>(decisions - interrupted);
  state.counters["interrupted_ppm"] = 1e6 * static_cast<double>(interrupted) / static_cast<double>(decisions);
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

// The argument is the track; goal: under 1.5 us a decision in the worst of
// the twelve, no allocation. On a shared machine one run's figure moves
// with whatever else runs, so each case is run five times and the median
// shown, with the fastest and slowest run beside it.
double Fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }
double Slowest(const std::vector<double>& runs) { return *std::max_element(runs.begin(), runs.end()); }

void FiveRuns(benchmark::internal::Benchmark* b) {
  b->DenseRange(1, 3)
      ->UseManualTime()
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("fastest", Fastest)
      ->ComputeStatistics("slowest", Slowest);
}
BENCHMARK(BM_AutopilotDecision)->Apply(FiveRuns);
BENCHMARK(BM_RookieDecision)->Apply(FiveRuns);
BENCHMARK(BM_ProDecision)->Apply(FiveRuns);
BENCHMARK(BM_AceDecision)->Apply(FiveRuns);

// One line a case: the median of its runs' means with the fastest and
// slowest run, the same for the decisions that were not interrupted, how
// many in a million were (at the median), and the most allocations a
// decision made in any run; then the worst case's.
class WorstCase : public benchmark::ConsoleReporter {
 public:
  WorstCase() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate) {
        ConsoleReporter::ReportRuns({run});  // a case without repetitions
        continue;
      }
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      Case& c = cases_[name];
      Figures* f = run.aggregate_name == "median"    ? &c.median
                   : run.aggregate_name == "fastest" ? &c.fastest
                   : run.aggregate_name == "slowest" ? &c.slowest
                                                     : nullptr;
      if (f == nullptr) continue;
      f->ns = run.GetAdjustedRealTime();
      f->uninterrupted = Counter(run, "uninterrupted_ns");
      f->interrupted = Counter(run, "interrupted_ppm");
      f->allocations = Counter(run, "allocs_per_frame");
      if (f == &c.slowest) {
        std::printf("%-22s %5.0f ns (%5.0f to %5.0f)", name.c_str(), c.median.ns, c.fastest.ns, c.slowest.ns);
        std::printf("   uninterrupted %5.0f ns (%5.0f to %5.0f), %4.0f ppm not", c.median.uninterrupted,
                    c.fastest.uninterrupted, c.slowest.uninterrupted, c.median.interrupted);
        std::printf("   allocations %g\n", c.slowest.allocations);
        std::fflush(stdout);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const std::string, Case>* worst = nullptr;
    for (const auto& c : cases_) {
      if (worst == nullptr || c.second.median.ns > worst->second.median.ns) worst = &c;
    }
    if (worst == nullptr) return;
    const Case& c = worst->second;
    std::printf("worst case: %s, median of 5 runs %.0f ns (runs %.0f to %.0f ns)", worst->first.c_str(),
                c.median.ns, c.fastest.ns, c.slowest.ns);
    std::printf("; uninterrupted %.0f ns (%.0f to %.0f)\n", c.median.uninterrupted, c.fastest.uninterrupted,
                c.slowest.uninterrupted);
  }

 private:
  struct Figures {
    double ns = 0, uninterrupted = 0, interrupted = 0, allocations = 0;
  };
  struct Case {
    Figures median, fastest, slowest;
  };
  static double Counter(const Run& run, const char* name) {
    const auto counter = run.counters.find(name);
    return counter == run.counters.end() ? 0 : counter->second.value;
  }
  std::map<std::string, Case> cases_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  WorstCase reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
