/*
 * Ties the recorder, the ghost and the world records to the race and the hiscore screen for as
 * long as a ReplaysConnected lives. The table and the command line watch a replay by the same
 * steps: load it, refuse a bad file with a line on the console, play it, and report a race that
 * stopped matching or ended early.
 */
#include "replay/replays.h"

#include "core/settings.h"
#include "hiscore/hiscore_screen.h"
#include "platform/faces/console.h"
#include "race/race_session.h"
#include "replay/replay_ghost.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"
#include "replay/replay_store.h"
#include "replay/world_records.h"

namespace zelk::replay {
namespace {

void Tell(const std::string& line) { platform::TheConsole().ConsoleError("zelk: " + line + "\n"); }

// Looks only in the table of the laps now set; the replay itself is not loaded until WatchEntry.
bool EntryHasReplay(const hiscore::HiscoreEntry& entry) {
  return !ReplayOfEntry(core::gameSettings.laps, entry).empty();
}

// On the table: the whole reason on the console, a short one on the screen.
std::string WatchEntry(const hiscore::HiscoreEntry& entry) {
  const std::string path = ReplayOfEntry(core::gameSettings.laps, entry);
  const Loaded loaded = LoadReplay(path);
  if (!loaded.ok) {
    Tell(loaded.problem);
    return loaded.screenLine;
  }
  const Watched watched = WatchReplay(loaded.replay);
  // Watching that ends in any other way gives the empty string, which means there is nothing to
  // report.
  if (watched.end == WatchEnd::NoLongerMatches || watched.end == WatchEnd::EndedEarly) {
    Tell(MismatchLine(path, watched));
    return watched.end == WatchEnd::EndedEarly ? "THE REPLAY IS DAMAGED" : "THE REPLAY NO LONGER MATCHES THE GAME";
  }
  return {};
}

}  // namespace

ReplaysConnected::ReplaysConnected() {
  race::AddRaceSession(&Recorder());
  race::AddRaceSession(&Ghost());
  hiscore::SetEntryReplays({&EntryHasReplay, &WatchEntry});
  world_ = std::make_unique<WorldRecordsConnected>();
}

ReplaysConnected::~ReplaysConnected() {
  // Reset by hand: left to the member's own destruction, it would go only after the recorder had
  // been removed.
  world_.reset();
  race::RemoveRaceSession(&Recorder());
  race::RemoveRaceSession(&Ghost());
  hiscore::SetEntryReplays({});
}

std::string CheckReplayFile(const std::string& path) {
  const Loaded loaded = LoadReplay(path);
  return loaded.ok ? std::string() : "zelk: " + loaded.problem;
}

int WatchReplayFile(const std::string& path) {
  const Loaded loaded = LoadReplay(path);
  if (!loaded.ok) {
    Tell(loaded.problem);
    return 1;
  }
  const Watched watched = WatchReplay(loaded.replay);
  if (watched.end == WatchEnd::NoLongerMatches || watched.end == WatchEnd::EndedEarly) {
    Tell(MismatchLine(path, watched));
    return 1;
  }
  return 0;
}

}  // namespace zelk::replay
