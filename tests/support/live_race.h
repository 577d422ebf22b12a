// The race the game is running, for a test's hooks outside the frame loop
// (a retrace hook, a pad driver): a session that holds the race from "GO!"
// to the end of its frames, and keeps the race as its frames left it.
#pragma once

#include "race/race_session.h"
#include "race/race_state.h"

namespace zelk::testing {

class LiveRace : public race::RaceSession {
 public:
  LiveRace() { race::AddRaceSession(this); }
  ~LiveRace() override { race::RemoveRaceSession(this); }
  LiveRace(const LiveRace&) = delete;
  LiveRace& operator=(const LiveRace&) = delete;

  void RaceStarts(race::RaceState& race) override { now_ = &race; }
  void RaceEnds(const race::RaceState& race, uint32_t frames) override {
    (void)frames;
    last_ = race;
    now_ = nullptr;
  }

  // The race whose frames are running (none between races).
  race::RaceState* Now() const { return now_; }
  // The last race as its frames left it.
  const race::RaceState& Last() const { return last_; }

 private:
  race::RaceState* now_ = nullptr;
  race::RaceState last_;
};

}  // namespace zelk::testing
