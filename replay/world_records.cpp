/*
 * Sends finished one-player races to the records server and fetches its table and the record
 * replays to race against. Each request is an HttpCall kept in a variable of this namespace; the
 * hiscore screen's callbacks, the racing frames and WorldGhostReplay look whether it is done and
 * then take the reply. A ghost needs two calls, the table for the replay's id and then the file,
 * which is stored in the world folder. WorldGhostReplay later picks from that folder by what the
 * replays contain, not by their names.
 */
#include "replay/world_records.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/settings.h"
#include "gfx/buffers.h"
#include "hiscore/hiscore_file.h"
#include "platform/files/files.h"
#include "hiscore/hiscore_screen.h"
#include "platform/console/cp437.h"
#include "platform/checksum/crc32.h"
#include "platform/net/records_client.h"
#include "race/drivers.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"
#include "replay/replay_store.h"

namespace zelk::replay {
namespace {

namespace fs = std::filesystem;

// The most characters of a line across the screen.
constexpr size_t LINE_CHARS = 44;
constexpr const char* UNREACHABLE = "THE RECORDS SERVER CANNOT BE REACHED";

const std::string& Server() { return core::gameSettings.recordsServer; }

// Changes only a to z; other bytes pass through as they are.
std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

// Cut at a word to fit the screen.
std::string Fit(std::string line) {
  // A space at index 44 still counts, because cutting there leaves exactly 44 characters. If the
  // last space lies before index 22, more than half the line would go, so it is cut at 44 within
  // the word instead.
  if (line.size() <= LINE_CHARS) return line;
  const size_t space = line.rfind(' ', LINE_CHARS);
  line.resize(space == std::string::npos || space < LINE_CHARS / 2 ? LINE_CHARS : space);
  return line;
}

// Room for one race: a newer one replaces the call still held here, and its answer is then never
// shown.
std::unique_ptr<platform::HttpCall> sending;
std::unique_ptr<platform::HttpCall> fetchingTable;
struct GhostFetch {
  std::string key;  // "TRACK LAPS"
  std::unique_ptr<platform::HttpCall> table;
  std::unique_ptr<platform::HttpCall> file;
  std::string id;
};
std::vector<GhostFetch> ghostFetches;
// A key stays here even when its fetch fails, so a failed ghost is not asked for again while the
// same WorldRecordsConnected lives.
std::set<std::string> ghostsAsked;

std::string WorldFolder() { return (fs::path(ReplayFolder()) / "world").string(); }
void TendGhostFetches();

// A race of one player, car 1 named by its driver: sent once the name is in
// its replay (the recorder, added before, has rewritten it).
class Sender : public race::RaceSession {
 public:
  // NameEntered is not handed the race, so the flag is kept from the start.
  void RaceStarts(race::RaceState& race) override { demo_ = race.whoDrives.demo; }
  void NameEntered(int car, const std::string& name, uint32_t ticks) override {
    (void)name;
    (void)ticks;
    if (!WorldRecordsOn() || car != 1 || core::gameSettings.players != 1 || demo_ || Watching()) return;
    const std::string& path = Recorder().LastReplay();
    std::vector<uint8_t> bytes;
    // Without a path or a readable file the race is simply not sent, and no message is given.
    if (path.empty() || platform::ReadFileBytes(path, 64 * 1024, bytes) != 0) return;
    sending = std::make_unique<platform::HttpCall>(platform::RecordsUrl(Server(), "/v1/replays"), true,
                                                   std::move(bytes));
  }
  // A world record's replay asked for comes in while a race runs.
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override {
    (void)race;
    (void)frame;
    (void)inputs;
    if (!ghostFetches.empty()) TendGhostFetches();
  }

 private:
  // The race the name is entered after (a demo's never is).
  bool demo_ = false;
};
Sender sender;

// An empty line means that no race was sent or its answer is still to come. The call is dropped as
// its reply is taken, so each answer is returned once.
std::string RaceLine() {
  if (!ghostFetches.empty()) TendGhostFetches();
  if (!sending || !sending->Done()) return {};
  const platform::HttpReply reply = sending->Reply();
  sending.reset();
  return reply.reached ? PlaceLine(reply.status, reply.body) : UNREACHABLE;
}

std::string TableQuery(int track, int laps, int limit) {
  return "/v1/records?track=" + std::to_string(track) + "&laps=" + std::to_string(laps) +
         "&limit=" + std::to_string(limit);
}

void FetchTable() {
  const core::GameSettings& s = core::gameSettings;
  fetchingTable = std::make_unique<platform::HttpCall>(
      platform::RecordsUrl(Server(), TableQuery(s.trackNumber, s.laps, hiscore::HISCORE_ENTRIES)), false);
}

// The rows of a GET /v1/records answer; false when it is not one.
bool ReadRows(const std::string& body, hiscore::HiscoreTable& rows, std::vector<std::string>* ids = nullptr) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which is_object
  // then refuses.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("records") || !j["records"].is_array()) return false;
  for (const nlohmann::json& r : j["records"]) {
    if (!r.is_object() || !r.contains("name") || !r["name"].is_string() || !r.contains("time") ||
        !r["time"].is_number_unsigned() || !r.contains("replay") || !r["replay"].is_string()) {
      // Rows before the bad one have already been added, so a caller must not use them after
      // false.
      return false;
    }
    const std::vector<uint8_t> name = platform::Cp437FromUtf8(r["name"].get<std::string>());
    // The server counts in hundredths: 4523 becomes 45.23 in the table.
    rows.push_back({std::string(name.begin(), name.end()), r["time"].get<uint32_t>() / 100.0});
    if (ids) ids->push_back(r["replay"].get<std::string>());
  }
  return true;
}

// False means nothing has come yet, true that the fetch is over. Then either `rows` holds the
// table or `problem` is set; on success `problem` is left as it was.
bool Table(hiscore::HiscoreTable& rows, std::string& problem) {
  if (!fetchingTable || !fetchingTable->Done()) return false;
  const platform::HttpReply reply = fetchingTable->Reply();
  fetchingTable.reset();
  rows.clear();
  if (!reply.reached) {
    problem = UNREACHABLE;
  } else if (reply.status != 200 || !ReadRows(reply.body, rows)) {
    // A reply with status 200 whose body is not a table also ends here.
    problem = Fit("THE RECORDS SERVER ANSWERED " + std::to_string(reply.status));
    rows.clear();
  }
  return true;
}

// The world record's replay of a track and laps, asked for once a run:
// its table's first place, then its file, kept as replays/world/ID.zrp.
void AskForGhost(int track, int laps) {
  const std::string key = std::to_string(track) + " " + std::to_string(laps);
  if (!ghostsAsked.insert(key).second) return;
  GhostFetch f;
  f.key = key;
  f.table = std::make_unique<platform::HttpCall>(platform::RecordsUrl(Server(), TableQuery(track, laps, 1)), false);
  ghostFetches.push_back(std::move(f));
}

// The fetches of ghosts that have come, moved on.
void TendGhostFetches() {
  for (auto it = ghostFetches.begin(); it != ghostFetches.end();) {
    GhostFetch& f = *it;
    if (f.table && f.table->Done()) {
      const platform::HttpReply reply = f.table->Reply();
      f.table.reset();
      hiscore::HiscoreTable rows;
      std::vector<std::string> ids;
      // The id becomes a file name and part of the request's path, so only 16 lower-case hex
      // digits are accepted. Anything else ends this fetch.
      if (reply.reached && reply.status == 200 && ReadRows(reply.body, rows, &ids) && !ids.empty() &&
          ids[0].size() == 16 && ids[0].find_first_not_of("0123456789abcdef") == std::string::npos) {
        f.id = ids[0];
        std::error_code ec;
        // A replay already in the folder is not fetched again; `file` then stays null and the
        // entry is erased below.
        if (!fs::exists(fs::path(WorldFolder()) / (f.id + ".zrp"), ec)) {
          f.file = std::make_unique<platform::HttpCall>(platform::RecordsUrl(Server(), "/v1/replays/" + f.id), false);
        }
      }
    }
    if (f.file && f.file->Done()) {
      const platform::HttpReply reply = f.file->Reply();
      f.file.reset();
      const std::vector<uint8_t> bytes(reply.body.begin(), reply.body.end());
      // Only a reply that decodes as a replay is kept. It is put in place atomically, so a scan of
      // the folder does not meet a half-written file.
      if (reply.reached && reply.status == 200 &&
          DecodeReplay(bytes.data(), bytes.size()).problem == ReplayProblem::None) {
        std::error_code ec;
        fs::create_directories(WorldFolder(), ec);
        platform::ReplaceFileAtomically((fs::path(WorldFolder()) / (f.id + ".zrp")).string(), bytes);
      }
    }
    // An entry lives as long as one of its two calls does. A failure at either step leaves both
    // null, which removes it.
    it = f.table || f.file ? std::next(it) : ghostFetches.erase(it);
  }
}

bool IsOn() { return WorldRecordsOn(); }

}  // namespace

bool WorldRecordsOn() { return !Server().empty(); }

std::string PlaceLine(int status, const std::string& body) {
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  // Any other status, or a body without a whole-number place, falls through to the server's own
  // error text and, failing that, to the bare status.
  if ((status == 200 || status == 201) && j.is_object() && j.contains("place") && j["place"].is_number_integer()) {
    return "WORLD RECORDS: PLACE " + std::to_string(j["place"].get<int>());
  }
  if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    return Fit("WORLD RECORDS: " + Capitals(j["error"].get<std::string>()));
  }
  return Fit("THE RECORDS SERVER ANSWERED " + std::to_string(status));
}

// Fetches are moved on first, so a file that has just arrived is already among those scanned.
// `best` may be null, and is left untouched when no replay fits.
std::string WorldGhostReplay(Replay* best) {
  const core::GameSettings& s = core::gameSettings;
  TendGhostFetches();
  AskForGhost(s.trackNumber, s.laps);
  const uint32_t crc = platform::Crc32(gfx::BackgroundBuffer, gfx::TRACK_FILE_SIZE);
  std::string bestPath;
  uint32_t bestTime = 0;
  std::error_code ec;
  // The error_code forms keep a missing folder from throwing: the loop is not entered and the path
  // stays empty.
  for (fs::directory_iterator it(WorldFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".zrp" || !it->is_regular_file(ec)) continue;
    std::vector<uint8_t> bytes;
    if (platform::ReadFileBytes(it->path().string(), 64 * 1024, bytes) != 0) continue;
    Decoded d = DecodeReplay(bytes.data(), bytes.size());
    const Replay& rp = d.replay;
    // As for the player's own ghost: a race without a second car.
    if (d.problem != ReplayProblem::None || rp.trackFile != s.trackFileName || rp.trackCrc != crc ||
        rp.trackSize != gfx::TRACK_FILE_SIZE || rp.laps != s.laps || rp.CarTwoRaces() || !rp.cars[1].finished) {
      continue;
    }
    // The lowest time wins, and on a tie the one met first stays. `rp` refers into `d`, so its
    // time is read before the replay is moved out.
    if (bestPath.empty() || rp.cars[1].finishTime < bestTime) {
      bestPath = it->path().string();
      bestTime = rp.cars[1].finishTime;
      if (best) *best = std::move(d.replay);
    }
  }
  return bestPath;
}

WorldRecordsConnected::WorldRecordsConnected() {
  race::AddRaceSession(&sender);
  const core::GameSettings& s = core::gameSettings;
  // Asked for already here, so the fetch can be under way before a race wants the ghost.
  if (WorldRecordsOn() && s.ghostOn && s.worldGhost) AskForGhost(s.trackNumber, s.laps);
  hiscore::SetWorldRecords({&IsOn, &RaceLine, &FetchTable, &Table});
}

WorldRecordsConnected::~WorldRecordsConnected() {
  race::RemoveRaceSession(&sender);
  // The screen loses its callbacks before the calls they look at are dropped.
  hiscore::SetWorldRecords({});
  sending.reset();
  fetchingTable.reset();
  ghostFetches.clear();
  ghostsAsked.clear();
}

}  // namespace zelk::replay
