#include "hiscore/hiscore_lock.h"

#include <filesystem>
#include <system_error>

#include "platform/files/files.h"

namespace zelk::hiscore {
namespace {

namespace fs = std::filesystem;

std::string LockPathFor(const fs::path& table) {
  return (table.has_parent_path() ? table.parent_path() / LOCK_FILE : fs::path(LOCK_FILE)).string();
}

// With the lock held no other rewrite runs: a temporary file of this table
// is a killed writer's.
void RemoveLeftTemps(const fs::path& table) {
  const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
  const std::string name = table.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (platform::IsTempFileOf(it->path().filename().string(), name) &&
        it->symlink_status(ec).type() == fs::file_type::regular) {
      fs::remove(it->path(), ec);
    }
  }
}

}  // namespace

TableLock::TableLock(const std::string& tablePath) : lock_(LockPathFor(tablePath)) {
  if (lock_.Error() == 0) RemoveLeftTemps(tablePath);
}

}  // namespace zelk::hiscore
