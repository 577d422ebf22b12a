// A whole three-lap race on the first track, headless, as fast as it runs:
// the game's frames per second while the race runs. Start-up, the fades and
// the countdown are left out: the clock runs from the first racing frame to
// the last.
//
// - two players, the autopilot driving both cars: its decisions and the
//   game's own work;
// - the same race watched as its replay: the game's own work alone (with the
//   replay's checksums compared every 70 frames);
// - one player with and without the ghost of the race before: what the
//   ghost's race, run beside the live one, costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/faces/keys.h"
#include "platform/headless/headless_machine.h"
#include "platform/run/input_script.h"
#include "race/race_loop.h"
#include "shell/startup.h"
#include "tests/support/quiet_machine.h"

namespace {

using namespace zelk;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// F2, down to PLAYERS, Enter for two, Esc; then Space starts the race.
constexpr const char* START = R"(70 down F2
73 up F2
80 down DOWN
83 up DOWN
86 down DOWN
89 up DOWN
92 down DOWN
95 up DOWN
98 down DOWN
101 up DOWN
104 down ENTER
107 up ENTER
110 down ESC
113 up ESC
150 down SPACE
153 up SPACE
)";

// The data files lie in the build folder, one above this program.
fs::path DataDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// A folder of its own with the data files in it, the current one while it lives.
class Workspace {
 public:
  Workspace() : previous_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("zelk-race-bench-" + std::to_string(getpid()));
    fs::create_directories(path_);
    for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev"}) {
      fs::copy_file(DataDir() / name, path_ / name, fs::copy_options::overwrite_existing);
    }
    fs::current_path(path_);
  }
  ~Workspace() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path previous_;
  fs::path path_;
};

// Watches the race from the retrace: when it starts and ends, and how many
// frames it had. The run ends at the first retrace after the race.
struct RaceTimer {
  bool wasRacing = false;
  uint64_t firstFrame = 0;
  uint64_t lastFrame = 0;
  Clock::time_point start, end;
};
RaceTimer* g_timer = nullptr;

void OnRetrace(uint64_t frame) {
  RaceTimer& t = *g_timer;
  if (platform::TheKeys().Racing() && !t.wasRacing) {
    t.start = Clock::now();
    t.firstFrame = frame;
  }
  if (!platform::TheKeys().Racing() && t.wasRacing) {
    t.end = Clock::now();
    t.lastFrame = frame;
    platform::TheMachine().RequestExit(0);
  }
  t.wasRacing = platform::TheKeys().Racing();
}

platform::MachineConfig Config(const std::string& script) {
  platform::MachineConfig config;
  config.input = platform::ParseInputScript(script, "race");
  config.seed = 1;
  config.echoConsole = false;
  return config;
}

void BM_TwoPlayerRace(benchmark::State& state) {
  const Workspace space;
  uint64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    RaceTimer timer;
    g_timer = &timer;
    platform::HeadlessMachine machine(Config(START), testing::NoWatchdog());
    machine.SetRetraceHook(&OnRetrace);
    shell::RunProgramOn(machine, true);
    g_timer = nullptr;
    if (timer.lastFrame == 0) {
      state.SkipWithError("the race did not end");
      return;
    }
    const double race = std::chrono::duration<double>(timer.end - timer.start).count();
    state.SetIterationTime(race);
    frames += timer.lastFrame - timer.firstFrame;
    seconds += race;
  }
  state.counters["racing_frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;  // goal: 20,000 or more
}
BENCHMARK(BM_TwoPlayerRace)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs the program once on `script` and times its race; false if it did not end.
bool TimeOneRace(const std::string& script, bool autopilot, uint64_t& frames, double& seconds) {
  RaceTimer timer;
  g_timer = &timer;
  platform::HeadlessMachine machine(Config(script), testing::NoWatchdog());
  machine.SetRetraceHook(&OnRetrace);
  shell::RunProgramOn(machine, autopilot);
  g_timer = nullptr;
  if (timer.lastFrame == 0) return false;
  frames = timer.lastFrame - timer.firstFrame;
  seconds = std::chrono::duration<double>(timer.end - timer.start).count();
  return true;
}

// The newest replay in the workspace.
std::string NewestReplay() {
  std::string newest;
  for (const auto& e : fs::directory_iterator("replays")) {
    if (e.path().string() > newest) newest = e.path().string();
  }
  return newest;
}

void BM_TwoPlayerReplayWatched(benchmark::State& state) {
  const Workspace space;
  uint64_t frames = 0;
  double seconds = 0;
  if (!TimeOneRace(START, true, frames, seconds)) {
    state.SkipWithError("the race did not end");
    return;
  }
  const std::string replay = NewestReplay();
  uint64_t total = 0;
  double time = 0;
  for (auto _ : state) {
    shell::replayToWatch = replay;
    const bool ended = TimeOneRace("", false, frames, seconds);
    shell::replayToWatch.clear();
    if (!ended) {
      state.SkipWithError("the replay did not play to its end");
      return;
    }
    state.SetIterationTime(seconds);
    total += frames;
    time += seconds;
  }
  state.counters["racing_frames"] = static_cast<double>(total) / static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = static_cast<double>(total) / time;
}
BENCHMARK(BM_TwoPlayerReplayWatched)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr const char* ONE_PLAYER = "150 down SPACE\n153 up SPACE\n";

// Argument 1: the race of the run before drives a ghost.
void BM_OnePlayerRace(benchmark::State& state) {
  const Workspace space;
  const bool ghost = state.range(0) == 1;
  uint64_t frames = 0, total = 0;
  double seconds = 0, time = 0;
  if (ghost && !TimeOneRace(ONE_PLAYER, true, frames, seconds)) {
    state.SkipWithError("the race did not end");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!ghost) fs::remove_all("replays");
    state.ResumeTiming();
    if (!TimeOneRace(ONE_PLAYER, true, frames, seconds)) {
      state.SkipWithError("the race did not end");
      return;
    }
    state.SetIterationTime(seconds);
    total += frames;
    time += seconds;
  }
  state.counters["frames_per_s"] = static_cast<double>(total) / time;
}
BENCHMARK(BM_OnePlayerRace)->Arg(0)->Arg(1)->ArgName("ghost")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
