/*
 * Holds the live settings and lets a race overwrite some of them for a while. Each borrow keeps a
 * copy of the settings it found and a link to the borrow around it, with `borrowing` at the
 * innermost. Borrows must therefore end in the reverse order of their start.
 */
#include "core/settings.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zelk::core {

GameSettings gameSettings;

void ResetGameSettings() {
  GameSettings defaults;
  // Carried over before the move below, which would otherwise wipe the run's choice.
  std::copy(std::begin(gameSettings.autopilot), std::end(gameSettings.autopilot), std::begin(defaults.autopilot));
  gameSettings = std::move(defaults);
}

namespace {

BorrowedRaceSettings* borrowing = nullptr;

void CopyRaceFields(const GameSettings& from, GameSettings& to) {
  to.trackNumber = from.trackNumber;
  to.trackFileName = from.trackFileName;
  to.laps = from.laps;
  to.lakrisOn = from.lakrisOn;
  to.players = from.players;
}

}  // namespace

BorrowedRaceSettings::BorrowedRaceSettings(int track, int laps, bool lakris, int players)
    : own_(gameSettings), outer_(borrowing) {
  borrowing = this;
  GameSettings& s = gameSettings;
  s.trackNumber = static_cast<int16_t>(track);
  s.trackFileName = TrackFileNameFor(track);
  s.laps = static_cast<int16_t>(laps);
  s.lakrisOn = lakris;
  s.players = static_cast<int16_t>(players);
}

BorrowedRaceSettings::~BorrowedRaceSettings() {
  CopyRaceFields(own_, gameSettings);
  borrowing = outer_;
}

GameSettings PlayerSettings() {
  GameSettings s = gameSettings;
  // The first borrow holds what the player had before any race borrowed.
  const BorrowedRaceSettings* first = borrowing;
  while (first && first->outer_) first = first->outer_;
  // An inner borrow's own_ already holds the outer race's values, so only the outermost copy has
  // the player's.
  if (first) CopyRaceFields(first->own_, s);
  return s;
}

std::string TrackFileNameFor(int trackNumber) { return "bana" + std::to_string(trackNumber) + ".lev"; }

}  // namespace zelk::core
