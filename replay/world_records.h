// The world records, all off until a player names a server (`records =` in
// settings.ini, `--records` for a run): a finished one-player race whose
// driver entered a name is sent to it, the hiscore table shows its place
// and, on W, the world's table of the track and laps; GHOST : WORLD races
// the world record's replay, fetched once into replays/world/. Every call
// to the server runs in the background (platform/records_client.h).
#pragma once

#include <string>

#include "replay/replay_format.h"

namespace zelk::replay {

// A server is named.
bool WorldRecordsOn();

// While it lives, races are sent and the hiscore screen offers the world's
// table (ReplaysConnected holds one).
class WorldRecordsConnected {
 public:
  WorldRecordsConnected();
  ~WorldRecordsConnected();
  WorldRecordsConnected(const WorldRecordsConnected&) = delete;
  WorldRecordsConnected& operator=(const WorldRecordsConnected&) = delete;
};

// The world record's replay of the race the settings describe, on the track
// now in BackgroundBuffer, once it has been fetched: its path, or empty.
// Asks for it in the background when it has not been asked for in this run.
std::string WorldGhostReplay(Replay* replay);

// The one line the hiscore screen shows for a server's answer to a race:
// "WORLD RECORDS: PLACE 3", or the reason it was refused, in capitals and
// cut to the screen's width.
std::string PlaceLine(int status, const std::string& body);

}  // namespace zelk::replay
