#include "records/store.h"

namespace zelk::records {

std::unique_ptr<Store> OpenStore(const std::string& database, int connections) {
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
    return OpenPostgresStore(database, connections);
  }
  return OpenSqliteStore(database);
}

}  // namespace zelk::records
