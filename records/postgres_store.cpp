// The entries in PostgreSQL: a few connections, each with the statements
// prepared, lent to one thread at a time.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <utility>

#include "records/store.h"

namespace zelk::records {
namespace {


// Prepared statements belong to a single connection, so a reopened one has to come through here
// too. The tables must exist by then, as PostgreSQL checks the names when it prepares.
void Prepare(pqxx::connection& c) {
  const std::string columns = ENTRY_COLUMNS;
  // A known id adds no row and raises no error. Add relies on this to tell a new entry from a
  // repeated one by the number of rows.
  c.prepare("add_replay", "INSERT INTO replays (id, bytes) VALUES ($1, $2) ON CONFLICT (id) DO NOTHING");
  c.prepare("add_entry", "INSERT INTO entries (" + columns +
                             ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (id) DO NOTHING");
  c.prepare("find", "SELECT " + columns + " FROM entries WHERE id = $1");
  // Counts the entries ahead of this one: fewer ticks, then sent earlier, then the lower id. With
  // 480 ticks, 500 sent at 5 and 500 sent at 20 in the table, an entry of 500 sent at 10 has two
  // ahead and is third. The order has to stay that of "table", or the two would disagree on
  // places.
  c.prepare("place",
            "SELECT COUNT(*) FROM entries WHERE track_file = $1 AND track_crc = $2 AND laps = $3 AND "
            "(ticks < $4 OR (ticks = $4 AND (submitted_us < $5 OR (submitted_us = $5 AND id < $6))))");
  c.prepare("table", "SELECT " + columns +
                         " FROM entries WHERE track_file = $1 AND track_crc = $2 AND laps = $3 "
                         "ORDER BY ticks, submitted_us, id LIMIT $4");
  c.prepare("replay", "SELECT bytes FROM replays WHERE id = $1");
  c.prepare("health", "SELECT 1");
}

// A binary column arrives as escaped text; binarystring turns it back into the raw bytes.
std::string Bytes(const pqxx::field& f) {
  const pqxx::binarystring b(f);
  return b.str();
}

// The indexes follow the order of ENTRY_COLUMNS, as do the values Add passes. A column added or
// moved must change in all of these places.
Entry ReadEntry(const pqxx::row& r) {
  Entry e;
  e.id = r[0].as<std::string>();
  e.trackNumber = r[1].as<int>();
  e.trackFile = r[2].as<std::string>();
  // Read as 64 bits and then narrowed: an unsigned value such as 4000000000 does not fit a signed
  // 32-bit integer.
  e.trackCrc = static_cast<uint32_t>(r[3].as<int64_t>());
  e.laps = r[4].as<int>();
  e.name = Bytes(r[5]);
  e.ticks = static_cast<uint32_t>(r[6].as<int64_t>());
  e.frames = static_cast<uint32_t>(r[7].as<int64_t>());
  e.submittedUs = r[8].as<int64_t>();
  return e;
}

// Each operation is one transaction run through With, which lends it a connection for just that
// time. When all connections are lent, further callers wait.
class PostgresStore : public Store {
 public:
  PostgresStore(const std::string& address, int connections) : address_(address) {
    try {
      for (int i = 0; i < connections; ++i) {
        auto c = std::make_unique<pqxx::connection>(address);
        // The first connection creates the tables and commits before anything is prepared, because
        // the statements on it and on the later connections name them.
        if (i == 0) {
          pqxx::work w(*c);
          w.exec(SchemaSql("BYTEA"));
          w.commit();
        }
        Prepare(*c);
        // The size before the push is the index this connection is about to get.
        free_.push_back(all_.size());
        all_.push_back(std::move(c));
      }
    } catch (const std::exception& e) {
      throw StoreError(std::string("PostgreSQL: ") + e.what());
    }
  }

  bool Add(const Entry& e, const std::vector<uint8_t>& replay) override {
    return With([&](pqxx::connection& c) {
      // The replay and its entry go in together. If either insert throws, the transaction is
      // destroyed without a commit and both are rolled back.
      pqxx::work w(c);
      w.exec_prepared("add_replay", e.id, pqxx::binarystring(replay.data(), replay.size()));
      const pqxx::result r = w.exec_prepared("add_entry", e.id, e.trackNumber, e.trackFile,
                                             static_cast<int64_t>(e.trackCrc), e.laps,
                                             pqxx::binarystring(e.name.data(), e.name.size()),
                                             static_cast<int64_t>(e.ticks), static_cast<int64_t>(e.frames),
                                             e.submittedUs);
      w.commit();
      return r.affected_rows() > 0;
    });
  }

  std::optional<Entry> Find(const std::string& id) override {
    return With([&](pqxx::connection& c) -> std::optional<Entry> {
      pqxx::read_transaction w(c);
      const pqxx::result r = w.exec_prepared("find", id);
      if (r.empty()) return std::nullopt;
      return ReadEntry(r[0]);
    });
  }

  int PlaceOf(const Entry& e) override {
    return With([&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      const pqxx::result r = w.exec_prepared("place", e.trackFile, static_cast<int64_t>(e.trackCrc), e.laps,
                                             static_cast<int64_t>(e.ticks), e.submittedUs, e.id);
      // COUNT gives one row even when nothing matches, so r[0] exists; no entry ahead means place
      // 1.
      return static_cast<int>(r[0][0].as<int64_t>()) + 1;
    });
  }

  std::vector<Placed> Table(const std::string& trackFile, uint32_t trackCrc, int laps, int limit) override {
    return With([&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      const pqxx::result r = w.exec_prepared("table", trackFile, static_cast<int64_t>(trackCrc), laps, limit);
      std::vector<Placed> table;
      for (const pqxx::row& row : r) table.push_back({static_cast<int>(table.size()) + 1, ReadEntry(row)});
      return table;
    });
  }

  std::optional<std::vector<uint8_t>> Replay(const std::string& id) override {
    return With([&](pqxx::connection& c) -> std::optional<std::vector<uint8_t>> {
      pqxx::read_transaction w(c);
      const pqxx::result r = w.exec_prepared("replay", id);
      if (r.empty()) return std::nullopt;
      const std::string bytes = Bytes(r[0][0]);
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
  }

  bool Healthy() override {
    // A database failure becomes a plain false here, so the health request can answer it instead
    // of ending in an exception.
    try {
      return With([&](pqxx::connection& c) {
        pqxx::read_transaction w(c);
        return !w.exec_prepared("health").empty();
      });
    } catch (const StoreError&) {
      return false;
    }
  }

 private:
  // Runs `work` on a free connection; a connection that broke is opened
  // again for the next one.
  template <typename Work>
  auto With(Work work) -> decltype(work(std::declval<pqxx::connection&>())) {
    size_t i = 0;
    {
      std::unique_lock lock(mutex_);
      available_.wait(lock, [this] { return !free_.empty(); });
      i = free_.back();
      free_.pop_back();
    }
    // Gives the connection's index back on every way out, exceptions included. The lock above is
    // already released, so other threads can borrow while `work` runs, and this destructor can
    // take the mutex itself.
    struct Return {
      PostgresStore* store;
      size_t i;
      ~Return() {
        const std::lock_guard lock(store->mutex_);
        store->free_.push_back(i);
        store->available_.notify_one();
      }
    } back{this, i};
    try {
      // An empty slot is one whose connection broke in an earlier call.
      if (!all_[i]) Reconnect(i);
      return work(*all_[i]);
    } catch (const pqxx::broken_connection& e) {
      // `back` lives outside the try block, so the slot is emptied while still lent and no other
      // thread can be using it. The failed call is not repeated; its caller gets the StoreError.
      all_[i].reset();
      throw StoreError(std::string("PostgreSQL: ") + e.what());
    } catch (const pqxx::failure& e) {
      // The connection is kept after these failures. broken_connection is itself a pqxx::failure,
      // so its handler has to stand first.
      throw StoreError(std::string("PostgreSQL: ") + e.what());
    }
  }

  // A connection that broke is opened again at its next use.
  void Reconnect(size_t i) {
    // The slot is filled last: if connecting or preparing throws, it stays empty and the next
    // borrower tries again.
    auto c = std::make_unique<pqxx::connection>(address_);
    Prepare(*c);
    all_[i] = std::move(c);
  }

  // Guards free_. The vector all_ does not change size after construction, and a slot is touched
  // just by the thread that holds its index.
  std::mutex mutex_;
  std::condition_variable available_;
  std::string address_;
  std::vector<size_t> free_;
  std::vector<std::unique_ptr<pqxx::connection>> all_;
};

}  // namespace

// Connects at once and throws StoreError if that fails. `connections` must be at least 1, or the
// first call would wait for ever.
std::unique_ptr<Store> OpenPostgresStore(const std::string& address, int connections) {
  return std::make_unique<PostgresStore>(address, connections);
}

}  // namespace zelk::records
