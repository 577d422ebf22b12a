// A replay played through to its last frame with nothing shown and nothing
// waited for but the countdown: what its race really was, for whoever must
// not take the file's word for it (the world records server). The time is
// car 1's as the race gave it, never the one the file's CARS section claims.
#pragma once

#include <cstdint>

#include "replay/replay_format.h"

namespace zelk::replay {

struct PlayedRace {
  // Every checksum of the file matched the race as it ran; otherwise the
  // frame whose checksum differed.
  bool matches = true;
  uint32_t mismatchFrame = 0;
  // The race ended (every racing car finished and stopped) before the
  // file's last frame: frames past the end were never driven.
  bool endedEarly = false;
  bool car1Finished = false;
  uint32_t car1Time = 0;  // ticks of 1/100 s, from the race
  uint32_t frames = 0;    // racing frames played
};

// Plays `replay`, whose track file is in the data folder (the caller has
// checked its name and CRC-32), on the machine the game runs on. The
// game's settings and random generator are as they were afterwards.
PlayedRace PlayThrough(const Replay& replay);

}  // namespace zelk::replay
