// The ways from the start of the program to each of its screens, as steps
// of a directed machine. The last step of each waits on the screen itself;
// the test adds what happens there.
#pragma once

#include <string>
#include <vector>

#include "screen_director.h"

namespace zelk::testing {

// Frames from the first of the title (its fade-in) to a key that counts:
// the keys held while it fades in are cleared.
constexpr uint64_t TITLE_UP = 80;

struct Route {
  const char* name;
  Screen screen;   // where the way ends
  bool autopilot;  // a race driven to its end
  std::vector<DirectedMachine::Step> steps;
};

inline std::vector<Route> AllRoutes() {
  using S = Screen;
  const auto toRaceEnd = [] {
    return std::vector<DirectedMachine::Step>{Press(S::Title, TITLE_UP, dev::KEY_SPACE)};
  };
  std::vector<Route> routes = {
      {"title", S::Title, false, {}},
      {"help", S::Help, false, {Press(S::Title, TITLE_UP, dev::KEY_F1)}},
      {"options", S::Options, false, {Press(S::Title, TITLE_UP, dev::KEY_F2)}},
      {"key setup", S::KeySetup, false, {Press(S::Title, TITLE_UP, dev::KEY_F2)}},
      {"hiscores", S::Hiscores, false, {Press(S::Title, TITLE_UP, dev::KEY_H)}},
      {"countdown", S::Countdown, false, {Press(S::Title, TITLE_UP, dev::KEY_SPACE)}},
      {"race", S::Race, false, {Press(S::Title, TITLE_UP, dev::KEY_SPACE)}},
      {"race skipped",
       S::RaceSkipped,
       false,
       {Press(S::Title, TITLE_UP, dev::KEY_SPACE), Press(S::Race, 60, dev::KEY_ESC)}},
      {"statistics", S::RaceStatistics, true, toRaceEnd()},
      {"name entry", S::NameEntry, true, toRaceEnd()},
      {"hiscores after a race", S::Hiscores, true, toRaceEnd()},
  };
  // The key setup of player 1 is the sixth line of the options.
  for (int i = 0; i < 5; ++i) routes[3].steps.push_back(Press(S::Options, 6, dev::KEY_DOWN));
  routes[3].steps.push_back(Press(S::Options, 6, dev::KEY_ENTER));
  // After the race: the statistics, a name typed and entered.
  routes[9].steps.push_back(Press(S::RaceStatistics, 10, dev::KEY_SPACE));
  routes[10].steps.push_back(Press(S::RaceStatistics, 10, dev::KEY_SPACE));
  routes[10].steps.push_back({S::NameEntry, 10, [](DirectedMachine& m) { m.Type("ZELK"); }});
  routes[10].steps.push_back(Press(S::NameEntry, 5, dev::KEY_ENTER));
  return routes;
}

// A route with one more step: `act` after `after` frames on its screen.
inline std::vector<DirectedMachine::Step> WithLastStep(const Route& route, uint64_t after,
                                                       std::function<void(DirectedMachine&)> act) {
  std::vector<DirectedMachine::Step> steps = route.steps;
  steps.push_back({route.screen, after, std::move(act)});
  return steps;
}

}  // namespace zelk::testing
