// The replays as the rest of the game meets them: kept for every race,
// watched from the hiscore table or from the command line, and a ghost in
// the races that can have one.
#pragma once

#include <memory>
#include <string>

namespace zelk::replay {

class WorldRecordsConnected;

// While it lives, every race is kept as a replay, ghosts race along and the
// hiscore screen offers the entries' replays. The program's entry holds one
// for the title loop.
class ReplaysConnected {
 public:
  ReplaysConnected();
  ~ReplaysConnected();
  ReplaysConnected(const ReplaysConnected&) = delete;
  ReplaysConnected& operator=(const ReplaysConnected&) = delete;

 private:
  // After the recorder: a race is sent once its replay holds the name.
  std::unique_ptr<WorldRecordsConnected> world_;
};

// `zelk --replay FILE`: checks the replay, then plays it with its
// statistics. The program's exit status: 0 when it was watched, 1 when the
// file was refused or stopped matching (after one line naming the file and
// the reason).
int WatchReplayFile(const std::string& path);
// Refuses a replay that cannot be played before anything is shown: the
// line naming the file and the reason, empty when it can be played.
std::string CheckReplayFile(const std::string& path);

}  // namespace zelk::replay
