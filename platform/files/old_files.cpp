/*
 * Sweeps a single folder, without descending into subfolders, and an entry that cannot be examined
 * or deleted is skipped without ending the sweep.
 */
#include "platform/files/old_files.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace zelk::platform {

int RemoveOldFiles(const std::string& folder, bool (*isLeftover)(const std::string& name), int seconds) {
  namespace fs = std::filesystem;
  const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(seconds);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!isLeftover(it->path().filename().string())) continue;
    std::error_code fileError;
    // symlink_status examines the link itself, so a link to an old regular file is not mistaken
    // for one.
    if (it->symlink_status(fileError).type() != fs::file_type::regular) continue;
    const fs::file_time_type written = fs::last_write_time(it->path(), fileError);
    if (fileError || written >= before) continue;
    if (fs::remove(it->path(), fileError)) ++removed;
  }
  return removed;
}

}  // namespace zelk::platform
