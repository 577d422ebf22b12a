#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zelk::platform {
namespace {

WriteStepHook g_hook = nullptr;

int Hook(WriteStep step) { return g_hook ? g_hook(step) : 0; }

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
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (error == EINVAL) error = 0;  // a file system that cannot sync folders
  ::close(fd);
  return error;
}

// Where a write of `path` lands: the file itself, or the file a symbolic
// link (or a chain of them) points to, so that the link stays a link.
int ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 16; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(target, ec);
    if (ec) return ec.value();
    target = to.is_absolute() ? to.string() : (std::filesystem::path(target).parent_path() / to).string();
  }
  return ELOOP;
}

// The mode of the new file: that of the file it replaces, or what a new
// file gets. A table without write permission stays as it is: making it
// read-only was its owner's choice.
int NewFileMode(const std::string& target, mode_t& mode) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    // As a file opened with mode 0644 would be; the game can always read
    // back what it writes, whatever the mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (0644 & ~mask) | S_IRUSR | S_IWUSR;
    return 0;
  }
  // A FIFO or a device stays what it is: a rename over it would put a
  // file in its place.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return EACCES;
  mode = st.st_mode & 07777;
  return 0;
}

// Makes, writes and closes a temporary file of a name of its own beside
// `target`; `temp` is its name once it exists. On failure it is closed, not
// removed.
int WriteTemp(const std::string& target, mode_t mode, const std::vector<uint8_t>& bytes, std::string& temp) {
  if (int e = Hook(WriteStep::CreateTemp)) return e;
  std::string pattern = TempFileNameFor(target);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  temp = pattern;
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  const size_t half = bytes.size() / 2;
  if (error == 0) error = Hook(WriteStep::WriteFirstPart);
  if (error == 0) error = WriteAll(fd, bytes.data(), half);
  if (error == 0) error = Hook(WriteStep::WriteRest);
  if (error == 0) error = WriteAll(fd, bytes.data() + half, bytes.size() - half);
  if (error == 0) error = Hook(WriteStep::SyncTemp);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) error = Hook(WriteStep::CloseTemp);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void SetWriteStepHook(WriteStepHook hook) { g_hook = hook; }

std::string TempFileNameFor(const std::string& path) { return path + TEMP_SUFFIX + "XXXXXX"; }

bool IsTempFileOf(const std::string& name, const std::string& fileName) {
  const std::string start = fileName + TEMP_SUFFIX;
  return name.size() == start.size() + 6 && name.compare(0, start.size(), start) == 0;
}

std::string FileErrorText(int error) {
  if (error == EISDIR) return "it is a folder";
  if (error == EINVAL) return "it is not a regular file";
  return std::strerror(error);
}

namespace {

// 0 for a regular file, else the error code of the kind it is.
int KindError(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// Opens a regular file without blocking: a FIFO of the name would
// otherwise wait for its other end for ever. A name that is there and is
// not a regular file is not even opened (a device's open may do things);
// the open file is looked at again, as the name may have changed between.
int OpenRegular(const std::string& path, int flags, int& fd) {
  fd = -1;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (int e = KindError(st.st_mode)) return e;
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    return errno;
  }
  fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A FIFO that took the name meanwhile, with no reader.
    return errno == ENXIO ? EINVAL : errno;
  }
  int error = ::fstat(fd, &st) == 0 ? KindError(st.st_mode) : errno;
  // A regular file's reads and writes never wait anyway; the flag goes so
  // that the stdio streams on it see an ordinary file.
  const int fileFlags = ::fcntl(fd, F_GETFL);
  if (error == 0 && (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)) error = errno;
  if (error != 0) {
    ::close(fd);
    fd = -1;
  }
  return error;
}

int OpenStream(const std::string& path, int flags, const char* mode, std::FILE*& file) {
  file = nullptr;
  int fd = -1;
  if (int e = OpenRegular(path, flags, fd)) return e;
  file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  return 0;
}

}  // namespace

int OpenFileToRead(const std::string& path, std::FILE*& file) { return OpenStream(path, O_RDONLY, "rb", file); }

int OpenFileToWrite(const std::string& path, bool append, std::FILE*& file) {
  return append ? OpenStream(path, O_WRONLY | O_CREAT | O_APPEND, "ab", file)
                : OpenStream(path, O_WRONLY | O_CREAT | O_TRUNC, "wb", file);
}

int ProbeFile(const std::string& path) {
  int fd = -1;
  if (const int error = OpenRegular(path, O_RDONLY, fd)) return error;
  ::close(fd);
  return 0;
}

int ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int fd = -1;
  if (const int error = OpenRegular(path, O_RDONLY, fd)) return error;
  // Room for what the file holds now, one byte more to see that it ends
  // there, and more only as it turns out longer: a bound of megabytes costs
  // nothing for a file of kilobytes.
  struct stat st {};
  const size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  bytes.resize(std::min(maxBytes, std::max<size_t>(size + 1, 4096)));
  size_t got = 0;
  int error = 0;
  while (got < maxBytes) {
    if (got == bytes.size()) bytes.resize(std::min(maxBytes, 2 * bytes.size()));
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return error;
}

int ReplaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string target;
  mode_t mode = 0;
  if (int e = ResolveLinks(path, target)) return e;
  if (int e = NewFileMode(target, mode)) return e;
  std::string temp;
  int error = WriteTemp(target, mode, bytes, temp);
  if (error == 0) error = Hook(WriteStep::RenameOverOld);
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return error;
  }
  if (int e = Hook(WriteStep::SyncFolder)) return e;
  return SyncFolderOf(target);
}

namespace {

// A file system without hard links (FAT, the browser's) says so with one
// of these.
bool NoHardLinks(int error) {
  return error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP;
}

// Gives the written temporary file `temp` the name `path` if no file has
// it. The temporary name is gone afterwards, whatever happened.
int TakeFreeName(const std::string& temp, const std::string& path, mode_t mode) {
  // A hard link takes a name only while it is free, in one step.
  int error = ::link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (!NoHardLinks(error)) {
    ::unlink(temp.c_str());
    return error;
  }
  // Otherwise the name is held by an empty file made only if none was
  // there, and the written one is renamed over it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    error = errno;
    ::unlink(temp.c_str());
    return error;
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(path.c_str());
    ::unlink(temp.c_str());
    return error;
  }
  return 0;
}

}  // namespace

int CreateFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return EEXIST;
  mode_t mode = 0;
  if (int e = NewFileMode(path, mode)) return e;
  std::string temp;
  int error = WriteTemp(path, mode, bytes, temp);
  if (error == 0) error = Hook(WriteStep::RenameOverOld);
  if (error != 0) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return error;
  }
  if (int e = TakeFreeName(temp, path, mode)) return e;
  if (int e = Hook(WriteStep::SyncFolder)) return e;
  return SyncFolderOf(path);
}

FileLock::FileLock(const std::string& lockPath) {
  // Without blocking, as every file: a FIFO of the name is refused.
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    error_ = errno;
    // A lock file that is there but cannot be written locks as well.
    if (error_ == EACCES || error_ == EROFS) {
      fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd_ < 0) return;
    error_ = 0;
  }
  struct stat st {};
  error_ = ::fstat(fd_, &st) == 0 ? KindError(st.st_mode) : errno;
  while (error_ == 0 && ::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) error_ = errno;
  }
  if (error_ != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace zelk::platform
