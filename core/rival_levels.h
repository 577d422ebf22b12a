// The computer rival's levels, in one table: how the screens name each, the
// word the command line, the settings and the results file write, and how it
// drives. A new level is a new row (and a new enumerator).
#pragma once

#include <cstdint>

namespace zelk::core {

// A computer driver for car 2 in a one-player race, and how good it is.
enum class RivalLevel : int16_t { Off, Rookie, Pro, Ace };
constexpr int RIVAL_LEVELS = 4;

struct RivalSkill {
  // The fastest it dares to go: the tracks are twisty, so this is what
  // sets a level's pace.
  double topSpeed;
  // Lifts: the chance in 10,000 each frame under throttle, and how long.
  int liftChance;
  int liftFramesMin, liftFramesMax;
  // Late turn-ins: the chance in 100 at each bend after a straight, and how
  // many frames it goes on straight.
  int lateTurnInChance;
  int lateFramesMin, lateFramesMax;
};

struct RivalLevelFacts {
  RivalLevel level;
  const char* name;  // on the screens: "ROOKIE"
  const char* word;  // in files and on the command line: "rookie"
  RivalSkill skill;
};

// In the order of the enumerators.
inline constexpr RivalLevelFacts RIVAL_LEVEL_TABLE[RIVAL_LEVELS] = {
    {RivalLevel::Off, "OFF", "off", {}},
    {RivalLevel::Rookie, "ROOKIE", "rookie", {1.08, 30, 15, 45, 50, 5, 14}},
    {RivalLevel::Pro, "PRO", "pro", {1.30, 12, 8, 25, 30, 3, 8}},
    {RivalLevel::Ace, "ACE", "ace", {2.5, 3, 4, 10, 10, 2, 4}},
};

constexpr bool TableInOrder() {
  for (int i = 0; i < RIVAL_LEVELS; ++i) {
    if (static_cast<int>(RIVAL_LEVEL_TABLE[i].level) != i) return false;
  }
  return true;
}
static_assert(TableInOrder());

// The row of a level; a value outside the enumerators reads as Off.
constexpr const RivalLevelFacts& FactsOf(RivalLevel level) {
  const int i = static_cast<int>(level);
  return RIVAL_LEVEL_TABLE[i >= 0 && i < RIVAL_LEVELS ? i : 0];
}

// "ROOKIE", "PRO", "ACE" ("OFF" for none): the rival's name on the screens.
constexpr const char* RivalName(RivalLevel level) { return FactsOf(level).name; }
// The same in lower case, as the command line and the results file write it.
constexpr const char* RivalWord(RivalLevel level) { return FactsOf(level).word; }

}  // namespace zelk::core
