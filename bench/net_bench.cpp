// What a rollback costs: the state of a racing frame put back and ten
// frames run again, unseen and unheard, as the online race does when the
// other car's real inputs of ten frames ago arrive, and the longest one, a
// rollback over the whole window (after a burst of lost packets). Both cars race on the
// first track with skid marks; the frames are those of the race's first
// seconds at speed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "net/input_bits.h"
#include "net/race_game.h"
#include "net/rollback.h"
#include "platform/headless/headless_machine.h"
#include "race/race_phases.h"

namespace {

using namespace zelk;
namespace fs = std::filesystem;

// The data files lie in the build folder, one above this program.
fs::path DataDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

platform::MachineConfig Config() {
  platform::MachineConfig config;
  config.echoConsole = false;
  config.paths.data = DataDir();
  return config;
}

platform::HeadlessConfig Quiet() {
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  return headless;
}

void BM_RollbackOfFrames(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  platform::HeadlessMachine machine(Config(), Quiet());
  platform::SetMachine(&machine);
  dev::InstallTimer(dev::TICK_RATE_HZ);
  gfx::AllocateBuffers();
  gfx::InitGraphics();
  core::LoadPicture("gfx.bin", gfx::SheetBuffer);
  core::gameSettings = core::GameSettings{};
  core::gameSettings.players = 2;
  {
    net::RaceGame game;
    race::PrepareRace(game.Race());
    game.Begin();
    // Full throttle, steering now and then: two seconds into the race.
    const uint32_t start = 140;
    auto inputs = [](uint32_t f) {
      const race::CarInput in{f % 50 < 10, f % 70 < 8, true, false, false};
      net::FrameInputs both;
      both.car = {net::InputBits(in, false), net::InputBits(in, false)};
      return both;
    };
    for (uint32_t f = 0; f < start; ++f) {
      game.SaveState(static_cast<int>(f % net::STATE_SLOTS));
      game.AdvanceFrame(inputs(f), false);
    }
    game.SaveState(static_cast<int>(start % net::STATE_SLOTS));
    for (auto _ : state) {
      game.LoadState(static_cast<int>(start % net::STATE_SLOTS));
      for (uint32_t f = start; f < start + frames; ++f) {
        if (f != start) game.SaveState(static_cast<int>(f % net::STATE_SLOTS));
        game.AdvanceFrame(inputs(f), false);
      }
    }
  }
  gfx::ReleaseCarTextures();
  gfx::ReleaseBuffers();
  dev::RemoveTimer();
  platform::SetMachine(nullptr);
}
BENCHMARK(BM_RollbackOfFrames)->Arg(10)->Arg(net::MAX_ROLLBACK)->Unit(benchmark::kMicrosecond);

}  // namespace
