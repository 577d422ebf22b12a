// The race as a value, in whole races of the game on the shipped tracks: the
// race clock follows from the frame number exactly as the timer counts it;
// a state captured at any frame and put back gives the same checksum; and
// frames run forward from it without the retrace, after a detour with other
// controls, give the very states of the straight run, to the last frame and
// the screen's last byte.
#include "race/race_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dev/timer.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "platform/headless/headless_machine.h"
#include "race/autopilot.h"
#include "race/race_clock.h"
#include "race/race_loop.h"
#include "race/race_session.h"
#include "shell/startup.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// Every frame's controls and checksum, the states at some frames, and the
// checks run once the race is over, while its track is still in place.
class StraightRun : public race::RaceSession {
 public:
  explicit StraightRun(uint32_t every) : every_(every) {}

  void RaceStarts(race::RaceState& race) override { Keep(race, 0); }
  void FrameInputs(const race::RaceState& race, uint32_t frame, race::CarInput inputs[3]) override {
    // The clock the frame reads is the one the timer has counted.
    if (race.clock != dev::ReadStopwatch(1)) ++clockMismatches;
    (void)frame;
    (void)inputs;
  }
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override {
    inputs_.push_back({inputs[0], inputs[1], inputs[2]});
    Keep(race, frame + 1);
  }
  void RaceEnds(const race::RaceState& race, uint32_t frames) override {
    this->frames = frames;
    finalScreen_.assign(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    // The checks run races of their own in the pictures, from the states
    // kept; the game's race is put back after them.
    race::RaceState run = race::CaptureRace(race);
    CheckRestores(run);
    CheckReruns(run);
    CheckForwardRestore(run);
    platform::TheMachine().RequestExit(0);
  }

  uint32_t frames = 0;
  int clockMismatches = 0;
  int restoreMismatches = 0;
  int rerunMismatches = 0;
  int forwardMismatches = 0;
  int reruns = 0;

 private:
  struct Inputs {
    race::CarInput car[3];
  };

  void Keep(const race::RaceState& race, uint32_t frame) {
    const race::RaceState state = race::CaptureRace(race);
    hashes_.push_back(race::HashRace(state));
    if (frame % every_ == 0) states_[frame] = state;
  }
  void Run(race::RaceState& race, uint32_t from, uint32_t to) {
    for (uint32_t f = from; f < to; ++f) race::AdvanceRace(race, inputs_[f].car);
  }
  // Put back, each state reads as it was.
  void CheckRestores(race::RaceState& race) {
    for (const auto& [frame, state] : states_) {
      race::RestoreRace(race, state);
      if (race::HashRace(race::CaptureRace(race)) != hashes_[frame]) ++restoreMismatches;
    }
  }
  // From each kept state: a detour of other controls (the cars turn,
  // reverse and brake where they should not), back to the state, and the
  // straight run's controls onward give the straight run's checksums.
  void CheckReruns(race::RaceState& race) {
    const race::CarInput wrong{.left = true, .brake = true, .reverse = true};
    const race::CarInput detour[3] = {{}, wrong, wrong};
    for (const auto& [frame, state] : states_) {
      if (frame >= frames) continue;
      race::RestoreRace(race, state);
      for (uint32_t f = frame; f < frame + 30 && f < frames; ++f) race::AdvanceRace(race, detour);
      race::RestoreRace(race, state);
      const uint32_t to = std::min(frames, frame + every_ * 2);
      for (uint32_t f = frame; f < to; ++f) {
        race::AdvanceRace(race, inputs_[f].car);
        if (race::HashRace(race::CaptureRace(race)) != hashes_[f + 1]) ++rerunMismatches;
      }
      ++reruns;
    }
  }
  // From the first state straight to the end, after a state from late in
  // the race was in place: the last state and the last screen.
  void CheckForwardRestore(race::RaceState& race) {
    race::RestoreRace(race, states_.rbegin()->second);
    race::RestoreRace(race, states_.begin()->second);
    Run(race, 0, frames);
    if (race::HashRace(race::CaptureRace(race)) != hashes_[frames]) ++forwardMismatches;
    if (std::memcmp(gfx::Screen(), finalScreen_.data(), gfx::SCREEN_BYTES) != 0) ++forwardMismatches;
  }

  uint32_t every_;
  std::vector<Inputs> inputs_;
  std::vector<uint64_t> hashes_;
  std::map<uint32_t, race::RaceState> states_;
  std::vector<uint8_t> finalScreen_;
};

// F2, the track, the players, Esc; Space starts the race.
std::string RaceStart(int track, int players) {
  std::string s;
  uint64_t f = 70;
  auto tap = [&s](uint64_t frame, const char* key) {
    s += std::to_string(frame) + " down " + key + "\n" + std::to_string(frame + 3) + " up " + key + "\n";
  };
  tap(f, "F2");
  tap(f += 10, "DOWN");
  tap(f += 6, "DOWN");
  for (int t = 1; t < track; ++t) tap(f += 6, "ENTER");
  tap(f += 6, "DOWN");
  tap(f += 6, "DOWN");
  if (players == 2) tap(f += 6, "ENTER");
  tap(f += 6, "ESC");
  tap(f + 30, "SPACE");
  return s;
}

class RaceStateTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override { dir_.CopyGameData(); }
  testing::TempDir dir_;
};

TEST_P(RaceStateTest, CapturedStatesRestoreAndRunOnToTheStraightRunsStates) {
  const auto [track, players] = GetParam();
  platform::MachineConfig config;
  config.input = platform::ParseInputScript(RaceStart(track, players), "start");
  config.seed = 7;
  config.echoConsole = false;
  config.frameLimit = 20000;
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(config, headless);
  platform::SetMachine(&machine);
  StraightRun run(150);
  race::AddRaceSession(&run);
  race::EngageAutopilot(true, true);
  shell::RunProgram();
  race::EngageAutopilot(false, false);
  race::RemoveRaceSession(&run);
  machine.Release();
  platform::SetMachine(nullptr);

  EXPECT_GT(run.frames, 1000u) << "the race should have been driven to its end";
  EXPECT_LT(run.frames, 19000u);
  EXPECT_EQ(run.clockMismatches, 0);
  EXPECT_EQ(run.restoreMismatches, 0);
  EXPECT_GE(run.reruns, 6);
  EXPECT_EQ(run.rerunMismatches, 0);
  EXPECT_EQ(run.forwardMismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceStateTest,
                         ::testing::Values(std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 2}),
                         [](const auto& info) {
                           return "Track" + std::to_string(info.param.first) + "With" +
                                  std::to_string(info.param.second) + "Players";
                         });

}  // namespace
}  // namespace zelk
