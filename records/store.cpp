/*
 * Holds what the SQLite and PostgreSQL stores share: the SQL that makes their tables, and the
 * choice between them by the form of the database's address.
 */
#include "records/store.h"

namespace zelk::records {

// The index starts with the columns a table is picked by and goes on with those it is sorted by,
// so a table's rows can be read in order without a sort.
std::string SchemaSql(const std::string& bytes) {
  return "CREATE TABLE IF NOT EXISTS replays (\n"
         "  id TEXT PRIMARY KEY,\n"
         "  bytes " + bytes + " NOT NULL\n"
         ");\n"
         "CREATE TABLE IF NOT EXISTS entries (\n"
         "  id TEXT PRIMARY KEY REFERENCES replays (id),\n"
         "  track_number INTEGER NOT NULL,\n"
         "  track_file TEXT NOT NULL,\n"
         "  track_crc BIGINT NOT NULL,\n"
         "  laps INTEGER NOT NULL,\n"
         "  name " + bytes + " NOT NULL,\n"
         "  ticks INTEGER NOT NULL,\n"
         "  frames INTEGER NOT NULL,\n"
         "  submitted_us BIGINT NOT NULL\n"
         ");\n"
         "CREATE INDEX IF NOT EXISTS entries_by_table ON entries (track_file, track_crc, laps, ticks, submitted_us, id);\n";
}

std::unique_ptr<Store> OpenStore(const std::string& database, int connections) {
  // rfind from position 0 tests for a prefix only.
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
    return OpenPostgresStore(database, connections);
  }
  return OpenSqliteStore(database);
}

}  // namespace zelk::records
