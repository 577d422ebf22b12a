// The soak: the whole game on the headless machine for millions of frames of
// random keys (an input file from zelk-soak-input), with the autopilot at the
// wheel beside the random drivers so that races end and times are entered.
// When a run leaves the title with Esc the program starts again, as a player
// would, and the input goes on where it was. Counts the screens passed,
// checks the hiscore files after every run and keeps the memory in view.
//
//   zelk-soak [--trace] --input FILE --frames N [--seed S] [--rss-every N] [--max-growth-kb N]
//
// --trace prints every change of screen with its frame, counted from the
// start of the soak (the input file's frames), and at the end of each race
// the race's checksum: two builds' traces of one input compare line for
// line, the races' frames with them.
// Run it in a folder that holds the game's data files. The status is 0 when
// every run ended as the game should, every table on disk was whole and
// sorted, and the resident memory grew by no more than --max-growth-kb
// after the first tenth of the frames.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "platform/headless/headless_machine.h"
#include "platform/run/input_script.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "screen_probe.h"
#include "shell/startup.h"

namespace zelk::soak {
namespace {

constexpr size_t SCREENS = static_cast<size_t>(Screen::Count);

struct Options {
  std::string input;
  uint64_t frames = 0;
  uint32_t seed = 1;
  uint64_t rssEvery = 0;  // 0: a five-hundredth of the frames
  uint64_t maxGrowthKb = 8192;
  bool trace = false;
};

struct RssSample {
  uint64_t frame;
  uint64_t kb;
};

struct Tally {
  std::array<uint64_t, SCREENS> frames{};
  std::array<uint64_t, SCREENS> visits{};
  Screen last = Screen::TextMode;
  bool trace = false;  // each change of screen on stderr, with its soak frame
  std::vector<RssSample> rss;

  uint64_t now = 0;  // the soak frame last shown

  void Count(Screen s, uint64_t at) {
    now = at;
    ++frames[static_cast<size_t>(s)];
    if (s != last && trace)
      std::fprintf(stderr, "%llu %s\n", static_cast<unsigned long long>(at), ScreenName(s));
    if (s != last) ++visits[static_cast<size_t>(s)];
    last = s;
  }
};

uint64_t ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0;
  uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// The headless machine that looks at the screen at every retrace.
class SoakMachine : public platform::HeadlessMachine {
 public:
  SoakMachine(platform::MachineConfig config, Tally& tally, uint64_t firstFrame, uint64_t rssEvery)
      : HeadlessMachine(std::move(config), Watchdog()),
        tally_(tally),
        firstFrame_(firstFrame),
        rssEvery_(rssEvery) {}

 protected:
  void Present() override {
    HeadlessMachine::Present();
    const uint64_t soakFrame = firstFrame_ + Frame();
    tally_.Count(ProbeScreen(*this), soakFrame);
    if (soakFrame % rssEvery_ == 0) tally_.rss.push_back({soakFrame, ResidentKb()});
  }

 private:
  static platform::HeadlessConfig Watchdog() {
    platform::HeadlessConfig headless;
    headless.watchdogSeconds = 30;  // a wait that never lets time move ends the soak
    return headless;
  }
  Tally& tally_;
  uint64_t firstFrame_;
  uint64_t rssEvery_;
};

// Each race's end on the trace: its racing frames and its checksum.
class RaceEndTrace : public race::RaceSession {
 public:
  explicit RaceEndTrace(const Tally& tally) : tally_(tally) {}
  void RaceEnds(const race::RaceState& race, uint32_t frames) override {
    std::fprintf(stderr, "%llu race-end frames %u checksum %016llx\n",
                 static_cast<unsigned long long>(tally_.now), frames,
                 static_cast<unsigned long long>(race::HashRace(race::CaptureRace(race))));
  }

 private:
  const Tally& tally_;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "soak: FAILED: %s\n", what.c_str());
  std::exit(1);
}

// Every table on disk is whole and sorted, and no rewrite is left half done.
void CheckTables(int run) {
  for (int laps : {3, 6, 9}) {
    const std::string name = hiscore::HiscoreFileNameFor(laps);
    if (std::filesystem::exists(name + ".tmp")) Fail("run " + std::to_string(run) + " left " + name + ".tmp");
    if (!std::filesystem::exists(name)) continue;
    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() != static_cast<size_t>(hiscore::HISCORE_ENTRIES) * hiscore::HISCORE_RECORD_SIZE) {
      Fail(name + " has " + std::to_string(bytes.size()) + " bytes after run " + std::to_string(run));
    }
    const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(bytes, hiscore::HISCORE_ENTRIES);
    for (size_t i = 1; i < table.size(); ++i) {
      if (table[i].seconds < table[i - 1].seconds)
        Fail(name + " is out of order after run " + std::to_string(run));
    }
  }
}

// The events from soak frame `from` on, counted from the start of a run.
platform::InputScript EventsFrom(const platform::InputScript& all, uint64_t from) {
  platform::InputScript rest;
  for (const platform::InputEvent& e : all.events) {
    if (e.frame <= from) continue;
    rest.events.push_back(e);
    rest.events.back().frame -= from;
  }
  return rest;
}

struct Runs {
  int count = 0;
  int quit = 0;    // Esc on the title, the closing screen
  int closed = 0;  // the window's close button
};

void PrintReport(const Options& o, const Tally& tally, const Runs& runs, double seconds, uint64_t growthKb) {
  std::printf("soak: %llu frames (%.1f hours of play) in %d program runs, %.0f s, %.0f frames/s\n",
              static_cast<unsigned long long>(o.frames), o.frames / 70.086 / 3600, runs.count, seconds,
              o.frames / seconds);
  std::printf(
      "  %d runs left the title with Esc and showed the closing screen, %d were closed like a window; the "
      "last ended at the frame limit\n",
      runs.quit, runs.closed);
  std::printf("  %-14s %12s %8s\n", "screen", "frames", "visits");
  for (size_t s = 1; s < SCREENS; ++s) {  // from the title on: the text mode has no frames
    std::printf("  %-14s %12llu %8llu\n", ScreenName(static_cast<Screen>(s)),
                static_cast<unsigned long long>(tally.frames[s]),
                static_cast<unsigned long long>(tally.visits[s]));
  }
  uint64_t low = UINT64_MAX;
  uint64_t high = 0;
  for (const RssSample& r : tally.rss) {
    low = std::min(low, r.kb);
    high = std::max(high, r.kb);
  }
  if (!tally.rss.empty()) {
    std::printf(
        "  resident memory: %zu samples, %llu..%llu KB, first %llu KB, last %llu KB; growth after the "
        "first tenth, second half over first %llu KB\n",
        tally.rss.size(), static_cast<unsigned long long>(low), static_cast<unsigned long long>(high),
        static_cast<unsigned long long>(tally.rss.front().kb),
        static_cast<unsigned long long>(tally.rss.back().kb), static_cast<unsigned long long>(growthKb));
  }
  std::printf("  hiscore files checked after every run: whole and sorted, no rewrite left behind\n");
}

// How much higher the resident memory went in the second half of the run
// than in the first, leaving out the first tenth (the game and the
// allocator settling): a leak shows as a rise, noise as nothing.
uint64_t GrowthKb(const Options& o, const Tally& tally) {
  uint64_t first = 0;
  uint64_t second = 0;
  for (const RssSample& r : tally.rss) {
    if (r.frame < o.frames / 10) continue;
    uint64_t& half = r.frame < o.frames / 2 ? first : second;
    half = std::max(half, r.kb);
  }
  return second > first && first != 0 ? second - first : 0;
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && std::string(argv[i]) == "--trace"; ++i) o.trace = true;
  for (; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--input")
      o.input = v;
    else if (a == "--frames")
      o.frames = std::strtoull(v, nullptr, 10);
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    else if (a == "--rss-every")
      o.rssEvery = std::max<uint64_t>(1, std::strtoull(v, nullptr, 10));
    else if (a == "--max-growth-kb")
      o.maxGrowthKb = std::strtoull(v, nullptr, 10);
    else
      Fail("unknown option " + a);
  }
  if (o.rssEvery == 0) o.rssEvery = std::max<uint64_t>(1000, o.frames / 500);
  if (i != argc || o.input.empty() || o.frames == 0) {
    std::fprintf(stderr,
                 "usage: zelk-soak [--trace] --input FILE --frames N [--seed S] [--rss-every N] "
                 "[--max-growth-kb N]\n");
    std::exit(2);
  }
  return o;
}

int Soak(const Options& o) {
  for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
    if (!std::filesystem::exists(name)) Fail(std::string(name) + " is not in the current folder");
  }
  const platform::InputScript input = platform::LoadInputScript(o.input);
  const auto start = std::chrono::steady_clock::now();
  Tally tally;
  tally.trace = o.trace;
  RaceEndTrace raceEnds(tally);
  if (o.trace) race::AddRaceSession(&raceEnds);
  Runs runs;
  uint64_t done = 0;
  uint64_t nextProgress = 0;
  while (done < o.frames) {
    platform::MachineConfig config;
    config.input = EventsFrom(input, done);
    config.frameLimit = o.frames - done;
    config.seed = o.seed + static_cast<uint32_t>(runs.count);
    config.captureConsole = true;
    config.echoConsole = false;
    SoakMachine machine(std::move(config), tally, done, o.rssEvery);
    const int code = shell::RunProgramOn(machine, true);
    ++runs.count;
    const bool closing = machine.ConsoleCapture().find("ZELK Racing Version") != std::string::npos;
    if (code != 0) {
      Fail("run " + std::to_string(runs.count) + " ended with status " + std::to_string(code) +
           " at soak frame " + std::to_string(done + machine.Frame()) + ":\n" + machine.ConsoleCapture());
    }
    if (machine.Frame() == 0) Fail("a run ended before its first frame");
    done += machine.Frame();
    runs.quit += closing ? 1 : 0;
    runs.closed += !closing && done < o.frames ? 1 : 0;
    CheckTables(runs.count);
    if (done >= nextProgress) {
      std::fprintf(stderr, "soak: %llu frames, %d runs, %llu KB resident\n",
                   static_cast<unsigned long long>(done), runs.count,
                   static_cast<unsigned long long>(ResidentKb()));
      nextProgress = done + o.frames / 20;
    }
  }
  if (o.trace) race::RemoveRaceSession(&raceEnds);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t growth = GrowthKb(o, tally);
  PrintReport(o, tally, runs, seconds, growth);
  if (growth > o.maxGrowthKb) Fail("resident memory grew by " + std::to_string(growth) + " KB");
  std::printf("soak: PASSED\n");
  return 0;
}

}  // namespace
}  // namespace zelk::soak

int main(int argc, char** argv) { return zelk::soak::Soak(zelk::soak::ParseArgs(argc, argv)); }
