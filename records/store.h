// Where the records server keeps its entries and their replays: SQLite in a
// file by default, PostgreSQL when given a postgresql:// address. Both hold
// the same two tables (docs/records-api.md) and run every query as a
// prepared statement.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::records {

struct Entry {
  std::string id;  // the replay's id: 16 hexadecimal digits of its bytes' hash
  int trackNumber = 0;
  std::string trackFile;
  uint32_t trackCrc = 0;
  int laps = 0;
  std::string name;  // code page 437
  uint32_t ticks = 0;
  uint32_t frames = 0;
  int64_t submittedUs = 0;  // microseconds since 1970 (UTC)
};

struct Placed {
  int place = 0;
  Entry entry;
};

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Safe to use from many threads at once.
class Store {
 public:
  virtual ~Store() = default;
  // Keeps the entry and its replay; false when an entry of that id was
  // kept already (the same replay sent again), which stays as it was.
  virtual bool Add(const Entry& entry, const std::vector<uint8_t>& replay) = 0;
  virtual std::optional<Entry> Find(const std::string& id) = 0;
  // 1 for the fastest of its track file and laps; of equal times the
  // earlier comes first.
  virtual int PlaceOf(const Entry& entry) = 0;
  // The first `limit` places of a track file and laps.
  virtual std::vector<Placed> Table(const std::string& trackFile, uint32_t trackCrc, int laps, int limit) = 0;
  virtual std::optional<std::vector<uint8_t>> Replay(const std::string& id) = 0;
  // The database answers.
  virtual bool Healthy() = 0;
};

// "postgresql://..." (or "postgres://...") connects to PostgreSQL; any
// other text names an SQLite file, made when missing. Throws StoreError.
std::unique_ptr<Store> OpenStore(const std::string& database, int connections);

// The tables and their index, in either database's words for a column of
// bytes (BLOB, BYTEA).
std::string SchemaSql(const std::string& bytesType);
// The columns of an entry, in the order the stores read them.
constexpr const char* ENTRY_COLUMNS = "id, track_number, track_file, track_crc, laps, name, ticks, frames, submitted_us";

std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& address, int connections);

}  // namespace zelk::records
