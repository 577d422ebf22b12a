// The rivals' skill bands: each level's best flying lap (every lap but the
// first, which starts from the grid) on each track over the autopilot's, in
// nine-lap races through the real car steps, over several seeds (the rivals'
// mistakes come from them). The bands: ACE within 2 % of the autopilot or
// faster, PRO 4 to 8 % slower, ROOKIE 12 to 20 % slower.
//   rival_bands [SEEDS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "platform/headless/headless_machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_runner.h"
#include "race/rival.h"

using namespace zelk;
namespace fs = std::filesystem;

namespace {

fs::path DataDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Band {
  race::Driver level;
  double low, high;  // of the ratio
};
constexpr Band BANDS[] = {
    {race::Driver::Ace, 0.0, 1.02}, {race::Driver::Pro, 1.04, 1.08}, {race::Driver::Rookie, 1.12, 1.20}};

struct Result {
  double best = 1e9;
  double worst = 0;
  bool finished = false;
};

// Car 2 driven by `driver` for `laps` laps on the track in the background,
// in the game's racing frames (car 1 stands on the grid, no key held).
Result Drive(race::Driver driver, int laps, uint32_t seed) {
  core::Randomize(seed);
  const bool autopilot = driver == race::Driver::Autopilot;
  core::gameSettings.players = autopilot ? 2 : 1;
  core::gameSettings.rival = race::LevelOf(driver);
  core::gameSettings.laps = static_cast<int16_t>(laps);
  race::EngageAutopilot(false, autopilot);
  race::RaceRunner runner;
  Result r;
  int32_t seen = -1;
  const race::Car& c = runner.Race().cars[2];
  while (runner.Frame() < static_cast<uint32_t>(70 * 60 * laps)) {
    runner.RunWithDrivers();
    if (c.lapCount != seen) {
      if (c.lapCount > 1 && c.lapCount <= laps) {
        r.best = std::min(r.best, c.lastLapTime);
        r.worst = std::max(r.worst, c.lastLapTime);
      }
      seen = c.lapCount;
    }
    if (c.finished && c.speed < 0.01) break;
  }
  race::ReleaseDrivers();
  race::EngageAutopilot(false, false);
  // A race counts when it was finished with timed flying laps.
  r.finished = c.finished && r.best > 0 && r.best < 1e9;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int laps = 9;
  const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  platform::MachineConfig config;
  config.echoConsole = false;
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(config, headless);
  platform::SetMachine(&machine);
  gfx::InitGraphics();
  race::SetDefaultKeys();
  std::printf("%d seeds a level, %d laps a race; the ratio is the best flying lap over the autopilot's\n",
              seeds, laps);
  std::printf("%-6s %-9s %9s %10s %13s  %s\n", "track", "level", "best lap", "worst lap", "ratio", "band");
  bool allIn = true;
  for (int track = 1; track <= 3; ++track) {
    std::vector<uint8_t> file = ReadFile(DataDir() / ("bana" + std::to_string(track) + ".lev"));
    if (file.size() != static_cast<size_t>(gfx::TRACK_FILE_SIZE)) {
      std::fprintf(stderr, "rival_bands: no track %d beside the program\n", track);
      return 1;
    }
    gfx::BackgroundBuffer = file.data();
    const Result autopilot = Drive(race::Driver::Autopilot, laps, 1);
    if (!autopilot.finished) {
      std::fprintf(stderr, "rival_bands: the autopilot did not finish on track %d\n", track);
      return 1;
    }
    std::printf("%-6d %-9s %9.2f %10.2f %13.3f\n", track, "autopilot", autopilot.best / 100,
                autopilot.worst / 100, 1.0);
    for (const Band& band : BANDS) {
      double low = 1e9, high = 0, bestLap = 1e9, worstLap = 0;
      bool all = true;
      for (int s = 1; s <= seeds; ++s) {
        const Result r = Drive(band.level, laps, static_cast<uint32_t>(s * 7919));
        all = all && r.finished;
        const double ratio = r.best / autopilot.best;
        low = std::min(low, ratio);
        high = std::max(high, ratio);
        bestLap = std::min(bestLap, r.best);
        worstLap = std::max(worstLap, r.worst);
      }
      const bool in = all && low >= band.low && high <= band.high;
      allIn = allIn && in;
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.3f..%.3f", low, high);
      const char* verdict = !all ? "NOT FINISHED" : in ? "in its band" : "OUT OF ITS BAND";
      std::printf("%-6d %-9s %9.2f %10.2f %13s  %s\n", track, race::RivalName(band.level), bestLap / 100,
                  worstLap / 100, ratio, verdict);
    }
  }
  std::printf("%s\n", allIn ? "every level in its band on every track" : "a level is out of its band");
  gfx::BackgroundBuffer = nullptr;
  gfx::ReleaseCarTextures();
  platform::SetMachine(nullptr);
  return 0;
}
