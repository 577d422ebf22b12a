#include "hiscore/hiscore_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "hiscore/hiscore_io.h"

namespace zelk::hiscore {
namespace {

namespace fs = std::filesystem;

// With the lock held no other rewrite runs: a temporary file of this table
// is a killed writer's.
void RemoveLeftTemps(const fs::path& table) {
  const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
  const std::string name = table.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsTempFileOf(it->path().filename().string(), name) &&
        it->symlink_status(ec).type() == fs::file_type::regular) {
      fs::remove(it->path(), ec);
    }
  }
}

}  // namespace

TableLock::TableLock(const std::string& tablePath) {
  const fs::path table(tablePath);
  const fs::path lock = table.has_parent_path() ? table.parent_path() / LOCK_FILE : fs::path(LOCK_FILE);
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    error_ = errno;
    // A lock file that is there but cannot be written locks as well.
    if (error_ == EACCES || error_ == EROFS) fd_ = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return;
    error_ = 0;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  RemoveLeftTemps(table);
}

TableLock::~TableLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace zelk::hiscore
