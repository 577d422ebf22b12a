/*
 * Reads a file up to a size limit, and replaces a file by way of a temporary one beside it. The
 * new bytes are written in two halves, synced and closed, then renamed over the old name, and last
 * the folder is synced. The first error ends the sequence and is returned as an errno value. A
 * hook shared by the whole process is asked before each step and can make it fail.
 */
#include "hiscore/hiscore_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/fatal.h"

namespace zelk::hiscore {
namespace {

WriteStepHook g_hook = nullptr;

int Hook(WriteStep step) { return g_hook ? g_hook(step) : 0; }

// One write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR
// repeats the call.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int SyncFolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "hiscore1.dat" has an empty parent, which cannot be opened, so "." stands
  // in.
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (error == EINVAL) error = 0;  // a file system that cannot sync folders
  ::close(fd);
  return error;
}

// Writes and closes the temporary file; on failure it is closed, not removed.
int WriteTemp(const std::string& temp, const std::vector<uint8_t>& bytes) {
  if (int e = Hook(WriteStep::CreateTemp)) return e;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  const size_t half = bytes.size() / 2;
  int error = Hook(WriteStep::WriteFirstPart);
  if (error == 0) error = WriteAll(fd, bytes.data(), half);
  if (error == 0) error = Hook(WriteStep::WriteRest);
  if (error == 0) error = WriteAll(fd, bytes.data() + half, bytes.size() - half);
  if (error == 0) error = Hook(WriteStep::SyncTemp);
  // Must come before the rename: otherwise a power cut could leave the new name on the disk
  // without its bytes.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) error = Hook(WriteStep::CloseTemp);
  // Closes after a failed step too, but an earlier error is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void SetWriteStepHook(WriteStepHook hook) { g_hook = hook; }

std::string TempFileNameFor(const std::string& path) { return path + ".tmp"; }

int ProbeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.assign(maxBytes, 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  size_t got = 0;
  int error = 0;
  while (got < maxBytes) {
    const ssize_t n = ::read(fd, bytes.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // 0 is the end of the file, so a file shorter than maxBytes is a success.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return error;
}

int ReplaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = TempFileNameFor(path);
  int error = WriteTemp(temp, bytes);
  if (error == 0) error = Hook(WriteStep::RenameOverOld);
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // The new contents already have the name here: an error from now on does not bring the old ones
  // back.
  if (int e = Hook(WriteStep::SyncFolder)) return e;
  return SyncFolderOf(path);
}

void HiscoreFileError(const std::string& path, int error) {
  core::FatalExit("Runtime error " + std::to_string(error) + ": " + path + ": " + std::strerror(error),
                   error);
}

}  // namespace zelk::hiscore
