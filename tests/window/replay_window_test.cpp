// A race in the real window, given up after a while, is kept as a replay;
// watched in the window and on the headless machine, every racing frame
// shows what the window showed in the race.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faces/keys.h"
#include "platform/sdl/sdl_machine.h"
#include "race/autopilot.h"
#include "race/race_loop.h"
#include "replay/replay_fixture.h"
#include "live_race.h"
#include "window_run.h"

namespace zelk::testing {
namespace {

constexpr uint64_t SPACE_AT = 100;
constexpr uint32_t GIVE_UP_AT = 300;  // racing frames

// The player's hands in the window: Space on the title, Esc after a while
// in the race; the run ends a little after the race (a replay watched,
// after its statistics have been up for a while).
struct Hands {
  bool watching = false;  // a replay is watched: no keys
  bool raced = false;
  uint64_t after = 0;
  bool escDown = false;
  LiveRace live;
};
Hands* g_hands = nullptr;

void OnRetrace(uint64_t frame) {
  Hands& h = *g_hands;
  if (frame == SPACE_AT && !h.watching) PushKey(SDL_SCANCODE_SPACE, true);
  if (frame == SPACE_AT + 3 && !h.watching) PushKey(SDL_SCANCODE_SPACE, false);
  if (platform::TheKeys().Racing()) {
    h.raced = true;
    if (h.live.Now() != nullptr && h.live.Now()->frame == GIVE_UP_AT && !h.escDown && !h.watching) {
      PushKey(SDL_SCANCODE_ESCAPE, true);
      h.escDown = true;
    }
  } else if (h.raced && ++h.after == 120) {
    if (h.escDown) PushKey(SDL_SCANCODE_ESCAPE, false);
    platform::TheMachine().RequestExit(0);
  }
}

class ReplayWindowTest : public WindowTest {
 protected:
  // The game in the window; `replay` makes it zelk --replay.
  GameRun PlayInWindow(const std::string& replay) {
    platform::MachineConfig config = QuietConfig();
    config.seed = 1;
    platform::WindowOptions window;
    window.scale = 1;
    window.pauseOnFocusLoss = false;
    auto machine = platform::CreateSdlMachine(std::move(config), window);
    Hands hands;
    hands.watching = !replay.empty();
    g_hands = &hands;
    machine->SetRetraceHook(&OnRetrace);
    FrameProbe probe;
    race::AddRaceSession(&probe);
    shell::replayToWatch = replay;
    GameRun run;
    run.code = shell::RunProgramOn(*machine, !replay.empty() ? false : true);
    shell::replayToWatch.clear();
    race::RemoveRaceSession(&probe);
    g_hands = nullptr;
    run.console = machine->ConsoleCapture();
    run.screens = probe.screens;
    run.places = probe.places;
    return run;
  }
};

TEST_F(ReplayWindowTest, AWindowRaceWatchedInTheWindowAndHeadlessShowsItsFrames) {
  const GameRun raced = PlayInWindow("");
  ASSERT_EQ(raced.code, 0) << raced.console;
  ASSERT_GE(raced.screens.size(), GIVE_UP_AT);
  const auto replays = ReplaysIn(dir_.Path());
  ASSERT_EQ(replays.size(), 1u) << raced.console;

  const GameRun window = PlayInWindow(replays[0]);
  EXPECT_EQ(window.code, 0) << window.console;
  const GameRun headless = PlayGame({}, false, replays[0]);
  EXPECT_EQ(headless.code, 0) << headless.console;
  for (const GameRun* watched : {&window, &headless}) {
    ASSERT_EQ(watched->screens.size(), raced.screens.size());
    for (size_t f = 0; f < raced.screens.size(); ++f) {
      ASSERT_EQ(watched->screens[f], raced.screens[f]) << "racing frame " << f;
    }
  }
}

}  // namespace
}  // namespace zelk::testing
