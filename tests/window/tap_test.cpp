// A key pressed and released between two fetches of the window's events (a
// quick finger, a program, a remote desktop) is seen by the game: the press
// is down for a frame and its release comes at the next fetch, while the
// other keys of the same fetch go through at once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "window_run.h"

namespace zelk::testing {
namespace {

constexpr uint64_t TAP_AT = 10;

// The frames of the recorded events of one key, as "down@81 up@82".
std::string EventsOf(const std::string& record, const std::string& key) {
  std::istringstream lines(record);
  std::string line, events;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string frame, what, name;
    if (!(words >> frame >> what >> name) || name != key) continue;
    events += (events.empty() ? "" : " ") + what + "@" + frame;
  }
  return events;
}

uint64_t g_tapFrame = 0;
int g_darkFrames = 0;

// The title's palette goes black only when a screen the tap started fades
// its own picture in.
void TapSpaceOnTheTitle(WindowRun& run) {
  if (run.counted == TAP_AT - 5) PushKey(SDL_SCANCODE_A, true);
  if (run.counted == TAP_AT) {
    g_tapFrame = run.samples.back().frame;
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_A, false);
  }
  if (run.counted > TAP_AT) {
    int sum = 0;
    for (int i = 0; i < 768; ++i) sum += platform::TheMachine().Palette()[i];
    g_darkFrames += sum == 0;
  }
}

class TapTest : public WindowTest {};

TEST_F(TapTest, ATapBetweenTwoFetchesStartsTheRace) {
  WindowRun run;
  run.endAt = TAP_AT + 40;
  run.onFrame = &TapSpaceOnTheTitle;
  g_darkFrames = 0;
  std::string record;
  EXPECT_EQ(Play(run, false, "", &record), 0);
  // The race was started: the track is being faded in.
  EXPECT_GT(g_darkFrames, 0);
  // Space went down at the fetch after the tap and up at the next one; A,
  // let go in the same fetch, went up at once. A fetch's events are filed
  // under the frame of the retrace it was made for, the one after the
  // frame in which the keys were pushed.
  const std::string tap = std::to_string(g_tapFrame + 1);
  const std::string next = std::to_string(g_tapFrame + 2);
  EXPECT_EQ(EventsOf(record, "SPACE"), "down@" + tap + " up@" + next) << record;
  EXPECT_EQ(EventsOf(record, "A"), "down@" + std::to_string(g_tapFrame - 4) + " up@" + tap) << record;
}

}  // namespace
}  // namespace zelk::testing
