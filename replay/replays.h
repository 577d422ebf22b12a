// The replays as the rest of the game meets them: kept for every race,
// watched from the hiscore table or from the command line, and a ghost in
// the races that can have one.
#pragma once

#include <string>

namespace zelk::replay {

// Keeps every race as a replay, lets ghosts race along and offers the
// entries' replays on the hiscore screen. The program's start-up calls it.
void ConnectReplays();

// `zelk --replay FILE`: checks the replay, then plays it with its
// statistics. The program's exit status: 0 when it was watched, 1 when the
// file was refused or stopped matching (after one line naming the file and
// the reason).
int WatchReplayFile(const std::string& path);
// Refuses a replay that cannot be played before anything is shown: the
// line naming the file and the reason, empty when it can be played.
std::string CheckReplayFile(const std::string& path);

}  // namespace zelk::replay
