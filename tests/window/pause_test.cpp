// Leaving the window: the game in its real window stands still while the
// window has no focus, lets go of every key, and goes on afterwards with the
// race clock where it was; with --no-pause it runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window_run.h"

namespace zelk::testing {
namespace {

constexpr uint64_t LEAVE_AT = 30;
constexpr auto AWAY = std::chrono::milliseconds(600);

// The window's title halfway through the time away, and once it is back.
std::string g_titleAway, g_titleBack;

std::string WindowTitle() {
  for (Uint32 id = 1; id < 16; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return SDL_GetWindowTitle(window);
  }
  return "(no window)";
}

// The window has had the focus with Q held; at LEAVE_AT it goes, and comes
// back AWAY later. A pad, if there is one, holds A all along.
void LeaveTheWindow(WindowRun& run) {
  if (run.counted == 1 && run.pad) run.pad->Button(SDL_CONTROLLER_BUTTON_A, true);
  if (run.counted == LEAVE_AT - 5) {
    PushFocus(true);
    PushKey(SDL_SCANCODE_Q, true);
  }
  if (run.counted == LEAVE_AT) {
    PushFocus(false);
    g_titleAway = g_titleBack = "";
    run.helper = std::thread([] {
      std::this_thread::sleep_for(AWAY / 2);
      g_titleAway = WindowTitle();
      std::this_thread::sleep_for(AWAY / 2);
      PushFocus(true);
    });
  }
  if (run.counted == LEAVE_AT + 10) g_titleBack = WindowTitle();
}

class PauseTest : public WindowTest {
 protected:
  // The longest wait between two counted frames: where it was and how much
  // the race clock moved across it.
  struct Gap {
    size_t at = 0;  // the sample after the gap
    double seconds = 0;
    uint32_t ticks = 0;
  };
  static Gap LongestGap(const std::vector<Sample>& s) {
    Gap gap;
    for (size_t i = 1; i < s.size(); ++i) {
      const double seconds = std::chrono::duration<double>(s[i].wall - s[i - 1].wall).count();
      if (seconds > gap.seconds) gap = {i, seconds, s[i].raceClock - s[i - 1].raceClock};
    }
    return gap;
  }
  // The race clock keeps to the display: 100 ticks against 70.086 frames.
  static void ExpectClockKeptTime(const std::vector<Sample>& s) {
    const double frames = static_cast<double>(s.back().frame - s.front().frame);
    const double ticks = s.back().raceClock - s.front().raceClock;
    EXPECT_NEAR(ticks, frames * 100 / 70.086, 2.0);
  }
  // The recorded events of one key at a frame, as "up down".
  static std::string EventsAt(const std::string& record, uint64_t frame, const std::string& key) {
    std::istringstream lines(record);
    std::string line, events;
    const std::string at = std::to_string(frame) + " ";
    while (std::getline(lines, line)) {
      if (line.rfind(at, 0) != 0 || line.size() < key.size() ||
          line.compare(line.size() - key.size(), key.size(), key) != 0) {
        continue;
      }
      const std::string what = line.substr(at.size(), line.find(' ', at.size()) - at.size());
      events += (events.empty() ? "" : " ") + what;
    }
    return events;
  }
};

TEST_F(PauseTest, LeavingTheWindowStopsTheRaceAndItsClockAndTheRaceGoesOnWithoutAJump) {
  WindowRun run;
  run.race = true;
  run.withPad = true;
  run.onFrame = &LeaveTheWindow;
  std::string record;
  ASSERT_EQ(Play(run, true, "100 down SPACE\n104 up SPACE\n", &record), 0);
  ASSERT_EQ(run.samples.size(), run.endAt);
  const Gap gap = LongestGap(run.samples);
  // The game stood still while the window was away, its clock with it ...
  EXPECT_GE(gap.seconds, 0.9 * std::chrono::duration<double>(AWAY).count());
  EXPECT_EQ(gap.at, LEAVE_AT);
  EXPECT_LE(gap.ticks, 2u) << "the race clock ran on while the window had no focus";
  // The title said so meanwhile.
  EXPECT_EQ(g_titleAway, "ZELK Racing \u2014 paused");
  EXPECT_EQ(g_titleBack, "ZELK Racing");
  // ... and the race went on from there: the clock kept to the frames.
  ExpectClockKeptTime(run.samples);
  // Every key was let go when the focus went; the pad's accelerate, still
  // held, came back with the focus, the keyboard's Q did not. The keys
  // went while the window waited for the retrace after the frame in which
  // the focus went, and are filed under that retrace's frame; the pad's
  // came back for the retrace after it.
  const uint64_t waited = run.samples[gap.at - 1].frame + 1;
  EXPECT_EQ(EventsAt(record, waited, " Q"), "up") << record;
  EXPECT_EQ(EventsAt(record, waited, " A"), "up") << record;
  EXPECT_EQ(EventsAt(record, waited + 1, " A"), "down") << record;
}

TEST_F(PauseTest, NoPauseKeepsTheGameRunningWithoutTheFocus) {
  WindowRun run;
  run.onFrame = &LeaveTheWindow;
  std::string record;
  ASSERT_EQ(Play(run, false, "", &record), 0);
  ASSERT_EQ(run.samples.size(), run.endAt);
  const Gap gap = LongestGap(run.samples);
  EXPECT_LT(gap.seconds, 0.4) << "the game stood still at frame " << run.samples[gap.at].frame;
  // Frames came on while the window was away.
  const Clock::time_point left = run.samples[LEAVE_AT - 1].wall;
  int away = 0;
  for (const Sample& s : run.samples) {
    away += s.wall > left + std::chrono::milliseconds(100) && s.wall < left + std::chrono::milliseconds(500);
  }
  EXPECT_GE(away, 10);
  ExpectClockKeptTime(run.samples);
  EXPECT_EQ(g_titleAway, "ZELK Racing");
}

}  // namespace
}  // namespace zelk::testing
