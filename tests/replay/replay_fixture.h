// Whole runs of the game in-process for the replay tests: a probe follows
// every racing frame (the screen the retrace shows, car 1 where it is
// drawn), the replays a run leaves are found in its folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/checksums.h"
#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "hardening/screen_director.h"
#include "headless_fixture.h"
#include "platform/faces/keys.h"
#include "platform/headless/headless_machine.h"
#include "race/car.h"
#include "race/race_loop.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "replay/replay_store.h"
#include "shell/startup.h"

namespace zelk::testing {

namespace fs = std::filesystem;

struct CarPlace {
  double x, y;
  int32_t facingIndex;
  friend bool operator==(const CarPlace&, const CarPlace&) = default;
};

// The racing frames of every race of a run.
class FrameProbe : public race::RaceSession {
 public:
  void RaceStarts(race::RaceState& race) override {
    (void)race;
    screens.clear();
    places.clear();
  }
  void FrameInputs(const race::RaceState& race, uint32_t frame, race::CarInput inputs[3]) override {
    (void)frame;
    (void)inputs;
    const race::Car& c = race.cars[1];
    places.push_back({c.x, c.y, c.facingIndex});
  }
  void FrameDrawn(const race::RaceState& race, uint32_t frame) override {
    (void)race;
    drawnFrame = frame;
    screens.push_back(core::Hash64(gfx::Screen(), gfx::SCREEN_BYTES));
  }
  // The racing frame drawn last: the one the retrace after it shows.
  inline static uint32_t drawnFrame = 0;
  // The last race's frames: the screen of each, car 1's place in each.
  std::vector<uint64_t> screens;
  std::vector<CarPlace> places;
};

struct GameRun {
  int code = 0;
  std::string console;
  std::vector<uint64_t> screens;
  std::vector<CarPlace> places;
  // The screen a retrace showed in each racing frame asked for.
  std::map<uint32_t, std::vector<uint8_t>> shown;
};

// Racing frames whose screen the retrace shows is kept, and where it goes.
inline std::vector<uint32_t>* g_showFrames = nullptr;
inline std::map<uint32_t, std::vector<uint8_t>>* g_shown = nullptr;

inline void KeepShownFrame(uint64_t) {
  if (!platform::TheKeys().Racing() || !g_showFrames) return;
  const uint32_t f = FrameProbe::drawnFrame;
  if (std::find(g_showFrames->begin(), g_showFrames->end(), f) == g_showFrames->end()) return;
  (*g_shown)[f].assign(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
}

// The game on a headless machine: `steps` play it from what it shows (see
// screen_director.h); `replay` makes it `zelk --replay FILE`.
inline GameRun PlayGame(std::vector<DirectedMachine::Step> steps, bool autopilot,
                        const std::string& replay = "", std::vector<uint32_t> showFrames = {},
                        uint64_t frameLimit = 30000) {
  platform::MachineConfig config = QuietConfig();
  config.frameLimit = frameLimit;
  config.seed = 3;
  DirectedMachine machine(std::move(steps), config);
  FrameProbe probe;
  race::AddRaceSession(&probe);
  shell::replayToWatch = replay;
  GameRun run;
  g_showFrames = &showFrames;
  g_shown = &run.shown;
  machine.SetRetraceHook(&KeepShownFrame);
  run.code = shell::RunProgramOn(machine, autopilot);
  g_showFrames = nullptr;
  g_shown = nullptr;
  shell::replayToWatch.clear();
  race::RemoveRaceSession(&probe);
  run.console = machine.ConsoleCapture();
  run.screens = probe.screens;
  run.places = probe.places;
  return run;
}

inline DirectedMachine::Step Act(soak::Screen screen, uint64_t after,
                                 std::function<void(DirectedMachine&)> act) {
  return {screen, after, std::move(act)};
}

// Frames from the start of the title's fade-in to a key that counts.
constexpr uint64_t TITLE_UP = 80;

// The title's options set for a race: F2, then the track and the players.
// The title is up and takes keys once these steps are done.
inline std::vector<DirectedMachine::Step> ChooseRace(int track, int players) {
  using soak::Screen;
  std::vector<DirectedMachine::Step> steps;
  if (track == 1 && players == 1) {
    steps.push_back({Screen::Title, TITLE_UP - 20, [](DirectedMachine&) {}});
    return steps;
  }
  steps.push_back(Press(Screen::Title, TITLE_UP, dev::KEY_F2));
  for (int i = 0; i < 2; ++i) steps.push_back(Press(Screen::Options, 6 + 6 * i, dev::KEY_DOWN));
  for (int t = 1; t < track; ++t) steps.push_back(Press(Screen::Options, 6, dev::KEY_ENTER));
  for (int i = 0; i < 2; ++i) steps.push_back(Press(Screen::Options, 6, dev::KEY_DOWN));
  if (players == 2) steps.push_back(Press(Screen::Options, 6, dev::KEY_ENTER));
  steps.push_back(Press(Screen::Options, 6, dev::KEY_ESC));
  return steps;
}

// A race driven by the autopilot to its end, its statistics left with
// Space (and the other car's, in a two-player race) and the run ended.
inline std::vector<DirectedMachine::Step> RaceToTheEnd(int track, int players) {
  using soak::Screen;
  std::vector<DirectedMachine::Step> steps = ChooseRace(track, players);
  steps.push_back(Press(Screen::Title, 20, dev::KEY_SPACE));
  steps.push_back(Press(Screen::RaceStatistics, 10, dev::KEY_SPACE));
  steps.push_back(Act(Screen::Title, 20, [](DirectedMachine& m) { m.Close(); }));
  return steps;
}

inline std::vector<std::string> ReplaysIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder / "replays", ec)) {
    if (e.path().extension() == ".zrp") names.push_back(e.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zelk::testing
