// An online race kept as a replay, as every race is: the track, the host's
// settings, the clock both machines ran, both cars' confirmed inputs and
// the race's checksums. Watched with --replay it is the race both machines
// ran, frame for frame; when the machines went out of step, it is the
// record of where.
#pragma once

#include <string>

#include "net/rollback.h"
#include "race/race_state.h"
#include "replay/replay_format.h"

namespace zelk::net {

class OnlineReplay {
 public:
  // At "GO!": what the race is run with.
  void RaceStarts(const race::RaceState& race);
  // The first `frames` confirmed frames go into replays/, with the state's
  // checksum after them when the race stands there (`stateAtEnd`); else the
  // replay ends at the last checksum both machines had confirmed up to
  // there (where they parted, when they did). The path written, or empty.
  // A name entered for the table afterwards links its entry to the file, as
  // after any race.
  std::string Write(const race::RaceState& race, const RollbackSession& session, uint32_t frames,
                    bool stateAtEnd);

 private:
  replay::Replay replay_;
};

}  // namespace zelk::net
