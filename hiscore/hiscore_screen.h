// The table of the current hiscore file over the title picture.
#pragma once

#include <string>

#include "hiscore/hiscore_record.h"

namespace zelk::hiscore {

// Set by the race results when a name has been stored; ShowHiscores clears it.
extern bool showHiscoresAfterRace;

void ShowHiscores();

// The replays of the table's entries, offered from above (the replays are
// kept by a part of the game that builds on this one). Without them, or
// with no entry that has one, the screen is the table alone.
struct EntryReplays {
  // Whether the entry of the table now shown has a replay.
  bool (*has)(const HiscoreEntry& entry) = nullptr;
  // Plays the entry's replay. Afterwards the title picture is in
  // BackgroundBuffer and on the screen. Empty, or a short line to show when
  // it could not be played.
  std::string (*watch)(const HiscoreEntry& entry) = nullptr;
};
void SetEntryReplays(const EntryReplays& replays);

// The world records, offered from above while a records server is named:
// the line about the race just sent, and W for the world's table of the
// track and laps. Without them the screen is as it always was.
struct WorldRecords {
  bool (*on)() = nullptr;
  // The line about the last race sent, once its answer has come (then
  // empty again); empty while none.
  std::string (*raceLine)() = nullptr;
  // Asks for the world's table of the current track and laps.
  void (*fetch)() = nullptr;
  // True once the table has come or cannot: `rows` holds it, or `problem`
  // says why there is none.
  bool (*table)(HiscoreTable& rows, std::string& problem) = nullptr;
};
void SetWorldRecords(const WorldRecords& world);

}  // namespace zelk::hiscore
