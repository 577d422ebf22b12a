// Every race that reaches "GO!" is kept: the drivers' controls of each
// frame and the race's checksum every CHECK_EVERY frames go into a replay,
// written when the race ends; a name entered for the table afterwards goes
// into the replay too, and the entry is linked to it in the index.
#pragma once

#include <string>

#include "race/race_session.h"
#include "replay/replay_format.h"

namespace zelk::replay {

class ReplayRecorder : public race::RaceSession {
 public:
  void RaceStarts(race::RaceState& race) override;
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override;
  void RaceEnds(const race::RaceState& race, uint32_t frames) override;
  void NameEntered(int car, const std::string& name, uint32_t ticks) override;

  // A race that kept its own record (an online race): its file (empty when
  // none was written) and what is in it, for the name entered after it, as
  // after a race this recorder followed.
  void RaceKeptAs(const std::string& path, const Replay& replay);

  // The file the last race went into (empty if none).
  const std::string& LastReplay() const { return path_; }

 private:
  bool recording_ = false;
  Replay replay_;
  std::string path_;
};

// The one recorder of the program (replays.h connects it).
ReplayRecorder& Recorder();

}  // namespace zelk::replay
