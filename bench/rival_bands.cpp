// The rivals' skill bands: each level's best flying lap on each track over
// the autopilot's, from races the computer drives alone.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/headless_machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/lap_progress.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/rival.h"
#include "race/track_data.h"

using namespace zelk;
namespace fs = std::filesystem;

namespace {

fs::path DataDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetUp(race::Car& c, uint16_t x, uint16_t y) {
  c.lastLapTime = c.lapStartTime = 0;
  c.bestLapTime = 20000.0;
  c.worstLapTime = 0;
  c.finished = false;
  c.facingIndex = 0;
  c.heading = c.facing = 0;
  c.lineArmed = true;
  c.x = x;
  c.y = y;
  c.speed = 0;
  c.lapCount = -1;
  for (int i = 1; i <= race::trackData.checkpointCount; ++i) c.checkpointPassed[i] = true;
}

struct Result {
  double best = 1e9;
  double worst = 0;
  bool finished = false;
};

// Car 2 driven by `driver` for `laps` laps on the track in the background.
Result Drive(race::Driver driver, int laps, uint32_t seed) {
  core::Randomize(seed);
  core::gameSettings.players = 1;
  core::gameSettings.laps = static_cast<int16_t>(laps);
  race::ReadTrackData(gfx::BackgroundBuffer);
  SetUp(race::cars[2], race::trackData.car2StartX, race::trackData.car2StartY);
  race::winner = 0;
  dev::ClearKeys();
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  dev::stopwatches[1] = 0;
  race::PrepareRivals();
  Result r;
  race::CarInput input;
  int32_t seen = -1;
  race::Car& c = race::cars[2];
  for (int frame = 0; frame < 70 * 60 * laps; ++frame) {
    race::DrawRaceCar(2);
    race::MoveCar(2, input);
    race::CheckLapProgress(2);
    if (c.lapCount != seen) {
      if (c.lapCount > 1 && c.lapCount <= laps) {
        r.best = std::min(r.best, c.lastLapTime);
        r.worst = std::max(r.worst, c.lastLapTime);
      }
      seen = c.lapCount;
    }
    gfx::RestoreCarBackground(2);
    if (c.finished && c.speed < 0.01) break;
    dev::stopwatches[1] = static_cast<uint32_t>((frame + 1) * 100.0 / 70.086);
    input = driver == race::Driver::Autopilot ? race::DecideInput(2) : race::DecideRivalInput(2, driver);
  }
  r.finished = c.finished;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int laps = 9;
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 5;
  platform::MachineConfig config;
  config.echoConsole = false;
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(config, headless);
  platform::SetMachine(&machine);
  gfx::InitGraphics();
  race::SetDefaultKeys();
  std::printf("%-6s %-8s %9s %9s %7s %7s %s\n", "track", "level", "best lap", "worst", "ratio", "max",
              "band");
  for (int track = 1; track <= 3; ++track) {
    std::vector<uint8_t> file = ReadFile(DataDir() / ("bana" + std::to_string(track) + ".lev"));
    gfx::BackgroundBuffer = file.data();
    const Result autopilot = Drive(race::Driver::Autopilot, laps, 1);
    std::printf("%-6d %-8s %9.2f %9.2f %7.3f\n", track, "autopilot", autopilot.best / 100,
                autopilot.worst / 100, 1.0);
    for (race::Driver level : {race::Driver::Ace, race::Driver::Pro, race::Driver::Rookie}) {
      double low = 1e9, high = 0, bestLap = 1e9, worstLap = 0;
      bool all = true;
      for (int s = 1; s <= seeds; ++s) {
        const Result r = Drive(level, laps, static_cast<uint32_t>(s * 7919));
        all = all && r.finished;
        const double ratio = r.best / autopilot.best;
        low = std::min(low, ratio);
        high = std::max(high, ratio);
        bestLap = std::min(bestLap, r.best);
        worstLap = std::max(worstLap, r.worst);
      }
      std::printf("%-6d %-8s %9.2f %9.2f %7.3f %7.3f %s\n", track, race::RivalName(level), bestLap / 100,
                  worstLap / 100, low, high, all ? "" : "NOT FINISHED");
    }
  }
  gfx::BackgroundBuffer = nullptr;
  gfx::ReleaseCarTextures();
  platform::SetMachine(nullptr);
  return 0;
}
