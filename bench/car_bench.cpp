// The cost of drawing a car and of one car's move and lap test, on a
// headless machine over a plain track.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/headless/headless_machine.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/car_input.h"
#include "race/lap_progress.h"
#include "race/race_state.h"
#include "race/track_data.h"
#include "tests/support/quiet_machine.h"

namespace {

using namespace zelk;

// A headless machine with the graphics set up and a plain grey track.
class Bench {
 public:
  Bench() : machine_(testing::QuietConfig(), testing::NoWatchdog()), background_(gfx::TRACK_FILE_SIZE, 20) {
    platform::SetMachine(&machine_);
    gfx::InitGraphics();
    gfx::BackgroundBuffer = background_.data();
    std::memcpy(gfx::Screen(), background_.data(), gfx::SCREEN_BYTES);
  }
  ~Bench() {
    gfx::ReleaseCarTextures();
    gfx::BackgroundBuffer = nullptr;
    platform::SetMachine(nullptr);
  }

 private:
  platform::HeadlessMachine machine_;
  std::vector<uint8_t> background_;
};

// DrawCar at every whole degree, both cars, moving across the screen.
void BM_DrawCar(benchmark::State& state) {
  Bench bench;
  int angle = 0;
  int x = 20;
  uint8_t nose = 0;
  gfx::DirtyRect rect;
  for (auto _ : state) {
    gfx::DrawCar(static_cast<int16_t>(x), 100, angle, 1 + (angle & 1), nose, rect);
    angle = angle == 359 ? 0 : angle + 1;
    x = x >= 300 ? 20 : x + 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawCar);

// A draw and the restore of its background, as a race frame does them.
void BM_DrawCarAndRestore(benchmark::State& state) {
  Bench bench;
  int angle = 0;
  uint8_t nose = 0;
  gfx::DirtyRect rect;
  for (auto _ : state) {
    gfx::DrawCar(160, 100, angle, 1, nose, rect);
    gfx::RestoreCarBackground(rect);
    angle = angle == 359 ? 0 : angle + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawCarAndRestore);

// One frame of a car's own work: MoveCar and CheckLapProgress, turning and
// accelerating round a circle so that every step has something to do.
void BM_MoveCarAndCheckLapProgress(benchmark::State& state) {
  Bench bench;
  race::SetDefaultKeys();
  race::RaceState race;
  race.track.checkpointCount = 4;
  race.track.finishLine = {160, 20, 180};
  for (int i = 1; i <= 4; ++i) race.track.checkpoints[i] = {static_cast<uint16_t>(40 + 60 * i), 20, 180};
  race::Car& c = race.cars[1];
  const core::DrivingKeys& keys = core::gameSettings.keys[1];
  c.x = 160;
  c.y = 100;
  dev::KeyDown[keys.accelerate] = 1;
  dev::KeyDown[keys.right] = 1;
  for (auto _ : state) {
    race::MoveCar(race, 1, race::ReadCarKeys(keys));
    race::CheckLapProgress(race, 1);
    benchmark::DoNotOptimize(c.x);
  }
  dev::KeyDown[keys.accelerate] = 0;
  dev::KeyDown[keys.right] = 0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveCarAndCheckLapProgress);

}  // namespace
