// Watching a replay: the track, the countdown and the race exactly as it was
// driven, then its statistics. The replay's controls take the drivers'
// place frame by frame, and its checksums are compared as the frames run:
// a replay that stops matching (one made by another build of the game)
// stops with a message rather than show a race that never was.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_format.h"

namespace zelk::replay {

// True while a replay is being watched (nothing of it is kept as a replay).
bool Watching();

// The game's settings for the race the replay holds: its track, laps,
// players, skid marks and rival.
void UseReplaySettings(const Replay& replay);

enum class WatchEnd {
  Played,           // to its last frame and through its statistics
  KeyPressed,       // a key ended the watching
  NoLongerMatches,  // the race's checksum differed from the replay's
  EndedEarly,       // the race ended before the replay's last frame
};

struct Watched {
  WatchEnd end = WatchEnd::Played;
  uint32_t frame = 0;  // racing frames shown
};

// Plays `replay` (as LoadReplay gave it). A key pressed during the race or
// the statistics ends the watching; the statistics screens go on by
// themselves after a while too. Afterwards the settings and the random
// generator are as they were, and the title picture is in BackgroundBuffer
// and on the screen.
Watched WatchReplay(const Replay& replay);

// The line that says why a replay was not played to its end (NoLongerMatches
// or EndedEarly), naming the file.
std::string MismatchLine(const std::string& path, const Watched& watched);

// The statistics of a watched replay stay this many frames without a key.
constexpr int STATISTICS_FRAMES = 700;

}  // namespace zelk::replay
