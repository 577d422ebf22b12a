// The entries in an SQLite file: one connection, its statements prepared
// once, used by one thread at a time.
#include <sqlite3.h>

#include <mutex>

#include "records/store.h"

namespace zelk::records {
namespace {


// Owns one prepared statement until it is finalized. It cannot be copied, since two owners would
// finalize the same handle.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and used many times.
    // On an error SQLite leaves stmt_ null, so throwing here, which skips the destructor, leaks
    // nothing.
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A statement bound, stepped and reset when done.
class Run {
 public:
  Run(sqlite3* db, Statement& s) : db_(db), stmt_(s.get()) {}
  // The statement outlives this object, so it is rewound and unbound here, also when an exception
  // passes through. A SELECT left standing on a row would keep its read transaction open, and
  // SQLite refuses new bindings until a stepped statement is reset.
  ~Run() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  Run& Text(int i, const std::string& v) {
    // Parameters count from 1, while the Column methods count from 0. SQLITE_TRANSIENT has SQLite
    // copy the bytes now, so the caller's string need not live until Step.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Run& Blob(int i, const void* v, size_t n) {
    sqlite3_bind_blob(stmt_, i, v, static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
  }
  Run& Int(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(std::string("database error: ") + sqlite3_errmsg(db_));
  }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }
  // Takes the raw bytes with their length, so a code page 437 name or a replay holding zero bytes
  // comes back whole. SQLite gives a null pointer for an empty blob as well as for NULL; both
  // become an empty string.
  std::string ColumnText(int i) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// The indexes follow the order of ENTRY_COLUMNS: a change to that list must be made here and in
// the bindings of Add as well.
Entry ReadEntry(Run& r) {
  Entry e;
  e.id = r.ColumnText(0);
  e.trackNumber = static_cast<int>(r.ColumnInt(1));
  e.trackFile = r.ColumnText(2);
  e.trackCrc = static_cast<uint32_t>(r.ColumnInt(3));
  e.laps = static_cast<int>(r.ColumnInt(4));
  e.name = r.ColumnText(5);
  e.ticks = static_cast<uint32_t>(r.ColumnInt(6));
  e.frames = static_cast<uint32_t>(r.ColumnInt(7));
  e.submittedUs = r.ColumnInt(8);
  return e;
}

class SqliteStore : public Store {
 public:
  explicit SqliteStore(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the connection, so every use of db_ after
    // construction has to hold mutex_.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open normally still gives a handle, which carries the message and has to be
      // closed. The message is copied first, as closing frees it.
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError(path + " cannot be opened (" + why + ")");
    }
    sqlite3_busy_timeout(db_, 5000);
    char* error = nullptr;
    // Foreign keys are a setting of the connection, not of the file, so they are switched on at
    // every open.
    const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;" + SchemaSql("BLOB");
    if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : "unknown error";
      sqlite3_free(error);
      sqlite3_close(db_);
      throw StoreError(path + " cannot hold the records (" + why + ")");
    }
    const std::string columns = ENTRY_COLUMNS;
    // IMMEDIATE takes the write lock at BEGIN, so waiting for another writer happens there and not
    // halfway through an Add.
    begin_.emplace(db_, "BEGIN IMMEDIATE");
    commit_.emplace(db_, "COMMIT");
    rollback_.emplace(db_, "ROLLBACK");
    addReplay_.emplace(db_, "INSERT INTO replays (id, bytes) VALUES (?1, ?2) ON CONFLICT (id) DO NOTHING");
    addEntry_.emplace(db_, "INSERT INTO entries (" + columns +
                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (id) DO NOTHING");
    find_.emplace(db_, "SELECT " + columns + " FROM entries WHERE id = ?1");
    place_.emplace(db_,
                   "SELECT COUNT(*) FROM entries WHERE track_file = ?1 AND track_crc = ?2 AND laps = ?3 AND "
                   "(ticks < ?4 OR (ticks = ?4 AND (submitted_us < ?5 OR (submitted_us = ?5 AND id < ?6))))");
    table_.emplace(db_, "SELECT " + columns +
                            " FROM entries WHERE track_file = ?1 AND track_crc = ?2 AND laps = ?3 "
                            "ORDER BY ticks, submitted_us, id LIMIT ?4");
    replay_.emplace(db_, "SELECT bytes FROM replays WHERE id = ?1");
    health_.emplace(db_, "SELECT 1");
  }
  ~SqliteStore() override {
    // The statements go before the connection: sqlite3_close refuses to close one that still has
    // statements, and the members would otherwise be destroyed only after this body.
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    addReplay_.reset();
    addEntry_.reset();
    find_.reset();
    place_.reset();
    table_.reset();
    replay_.reset();
    health_.reset();
    sqlite3_close(db_);
  }

  bool Add(const Entry& e, const std::vector<uint8_t>& replay) override {
    const std::lock_guard lock(mutex_);
    // Outside the try, so that a BEGIN that fails is not followed by a ROLLBACK of nothing.
    Run(db_, *begin_).Step();
    try {
      // The replay goes in first because entries.id refers to replays.id. For an id already there
      // both inserts do nothing.
      Run(db_, *addReplay_).Text(1, e.id).Blob(2, replay.data(), replay.size()).Step();
      Run add(db_, *addEntry_);
      add.Text(1, e.id).Int(2, e.trackNumber).Text(3, e.trackFile).Int(4, e.trackCrc).Int(5, e.laps);
      add.Blob(6, e.name.data(), e.name.size()).Int(7, e.ticks).Int(8, e.frames).Int(9, e.submittedUs);
      add.Step();
      // Counts the rows of the entry's insert, the latest one: 1 when it was new, 0 when its id
      // was there. It must be read before another insert runs.
      const bool added = sqlite3_changes(db_) > 0;
      Run(db_, *commit_).Step();
      return added;
    } catch (...) {
      Run(db_, *rollback_).Step();
      throw;
    }
  }

  std::optional<Entry> Find(const std::string& id) override {
    const std::lock_guard lock(mutex_);
    // Declared after the lock, so the statement is reset before another thread can take the mutex.
    Run r(db_, *find_);
    r.Text(1, id);
    if (!r.Step()) return std::nullopt;
    return ReadEntry(r);
  }

  int PlaceOf(const Entry& e) override {
    const std::lock_guard lock(mutex_);
    Run r(db_, *place_);
    r.Text(1, e.trackFile).Int(2, e.trackCrc).Int(3, e.laps).Int(4, e.ticks).Int(5, e.submittedUs).Text(6, e.id);
    r.Step();
    // The count is of the entries ahead, so the place is one more. With times 4900, 5000 and 5000,
    // the later of the two equal ones has 2 ahead and gets place 3. The entry does not count
    // itself, as its id is not below its own.
    return static_cast<int>(r.ColumnInt(0)) + 1;
  }

  std::vector<Placed> Table(const std::string& trackFile, uint32_t trackCrc, int laps, int limit) override {
    const std::lock_guard lock(mutex_);
    Run r(db_, *table_);
    r.Text(1, trackFile).Int(2, trackCrc).Int(3, laps).Int(4, limit);
    std::vector<Placed> table;
    while (r.Step()) table.push_back({static_cast<int>(table.size()) + 1, ReadEntry(r)});
    return table;
  }

  std::optional<std::vector<uint8_t>> Replay(const std::string& id) override {
    const std::lock_guard lock(mutex_);
    Run r(db_, *replay_);
    r.Text(1, id);
    if (!r.Step()) return std::nullopt;
    const std::string bytes = r.ColumnText(0);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  bool Healthy() override {
    const std::lock_guard lock(mutex_);
    try {
      Run r(db_, *health_);
      return r.Step();
    } catch (const StoreError&) {
      return false;
    }
  }

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::optional<Statement> begin_, commit_, rollback_, addReplay_, addEntry_, find_, place_, table_, replay_,
      health_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace zelk::records
