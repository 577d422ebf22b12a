/*
 * Keeps the single list of sessions in the order they were added, without duplicates and without
 * owning them.
 */
#include "race/race_session.h"

#include <algorithm>
#include <vector>

#include "race/race_sessions.h"

namespace zelk::race {
namespace {

std::vector<RaceSession*>& Sessions() {
  static std::vector<RaceSession*> sessions;
  return sessions;
}

}  // namespace

void AddRaceSession(RaceSession* session) {
  if (std::find(Sessions().begin(), Sessions().end(), session) == Sessions().end()) {
    Sessions().push_back(session);
  }
}

void RemoveRaceSession(RaceSession* session) { std::erase(Sessions(), session); }

// This is the live list: a loop whose calls may add or remove sessions needs a copy.
const std::vector<RaceSession*>& RaceSessions() { return Sessions(); }

}  // namespace zelk::race
