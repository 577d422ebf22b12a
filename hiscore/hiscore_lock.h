// The lock that makes a table's rewrite one step for every copy of the game
// that runs: an exclusive flock on "hiscore.lock" beside the tables, held
// while a table is created or a new time is read, put in and written. The
// system lets go of it when its holder ends, killed or not, so a lock is
// never left behind; the empty file itself stays.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace zelk::hiscore {

constexpr const char* LOCK_FILE = "hiscore.lock";

class TableLock {
 public:
  // Waits until this process holds the lock of the folder of `tablePath`;
  // then removes what rewrites of that table killed before their end left.
  explicit TableLock(const std::string& tablePath);
  // 0 when the lock is held, else why not (errno).
  int Error() const { return lock_.Error(); }

 private:
  platform::FileLock lock_;
};

}  // namespace zelk::hiscore
