// The replays on disk: the folder "replays" where the game writes its files,
// a file for each race, the newest kept and those a hiscore entry refers to,
// and the small index beside the hiscore tables that says which entry's
// race is in which file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hiscore/hiscore_record.h"
#include "platform/faces/timer.h"
#include "replay/replay_format.h"

namespace zelk::replay {

constexpr const char* REPLAY_FOLDER = "replays";
constexpr const char* REPLAY_SUFFIX = ".zrp";
// Beside the hiscore tables: one line for each entry that has a replay.
constexpr const char* INDEX_FILE = "hiscore-replays.txt";
// The newest this many replays stay, and every one an entry refers to.
constexpr size_t KEEP_NEWEST = 50;
// No replay the game writes comes near this.
constexpr size_t MAX_REPLAY_BYTES = 64u << 20;

// The folder, as the game names it to the player.
std::string ReplayFolder();
// "YYYYMMDD-HHMMSS-T<track>-L<laps>.zrp".
std::string ReplayFileName(const platform::CalendarTime& time, int track, int laps);

// Writes a new replay into the folder under the name for `time` (with
// "-2", "-3" ... before the suffix should the name be taken, even by another
// game a moment before), then removes the replays no longer kept. The path written, or empty after a line on
// the console saying why not.
std::string SaveNewReplay(const Replay& replay, const platform::CalendarTime& time);
// Writes `replay` over the file at `path` (a name entered after the race).
bool RewriteReplay(const std::string& path, const Replay& replay);
// Removes every replay but the newest KEEP_NEWEST and those the index
// refers to for entries still in their tables; the index keeps only those.
// All of it under the tables' lock; an index that cannot be read removes
// nothing (a line on the console says so).
void PruneReplays();

// What the index keeps of an entry: its table (by laps), its time in ticks
// and name, and the replay's file name in the folder.
struct IndexLine {
  int laps = 3;
  uint32_t ticks = 0;
  std::string name;
  std::string file;
  friend bool operator==(const IndexLine&, const IndexLine&) = default;
};
std::vector<IndexLine> ReadIndex();
// Adds the line under the tables' lock; an index that cannot be read is
// left as it is, with a line on the console.
void AddToIndex(const IndexLine& line);
// The path of the replay of an entry in the table of `laps`, or empty.
std::string ReplayOfEntry(int laps, const hiscore::HiscoreEntry& entry);

// Every replay in the folder, newest first (paths): by the moment in the
// name, then by its number ("-2" is newer than none, "-10" than "-9").
std::vector<std::string> ListReplays();

// A replay read from a file and checked against the track file it was made
// on; `problem` says why not, naming the file.
struct Loaded {
  bool ok = false;
  std::string problem;     // "replays/x.zrp is damaged (...)", for the console
  std::string screenLine;  // "THE REPLAY IS DAMAGED", for the hiscore screen
  Replay replay;
};
Loaded LoadReplay(const std::string& path);
// The CRC-32 and size of a track file as the game reads it, false if it
// cannot be read.
bool TrackChecksum(const std::string& trackFile, uint32_t& size, uint32_t& crc);

}  // namespace zelk::replay
