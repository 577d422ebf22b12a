/*
 * Opens, checks and writes the files a run was told to use. ReadInputFile and PrepareDumpFolder do
 * their work in one call and throw a RunFileError that names the file or folder. OutputFile stays
 * open during the run: its Open throws too, but later failures are stored in problem_ and returned
 * as false.
 */
#include "platform/run/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/files/quote.h"

namespace zelk::platform {
namespace {

std::string Named(const std::string& what, const std::string& path) { return what + " " + QuoteName(path); }

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& what) {
  const std::string named = Named(what, path);
  FILE* file = nullptr;
  if (const int error = OpenFileToRead(path, file)) {
    throw RunFileError("cannot read " + named + ": " + FileErrorText(error));
  }
  struct stat info {};
  // Refuses a large regular file before reading any of it. Devices and pipes do not report a
  // useful size, so the loop below counts as well. Exactly MAX_INPUT_BYTES is still accepted.
  if (::fstat(fileno(file), &info) == 0 && static_cast<uint64_t>(info.st_size) > MAX_INPUT_BYTES) {
    std::fclose(file);
    throw RunFileError("cannot read " + named + ": it is larger than 64 MB");
  }
  std::string text;
  char buffer[1 << 16];
  size_t n = 0;
  // A file that grows as it is read stops one byte past the limit at most.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
    if (text.size() > MAX_INPUT_BYTES) {
      // file is a bare pointer, so each way out has to close it.
      std::fclose(file);
      throw RunFileError("cannot read " + named + ": it is larger than 64 MB");
    }
  }
  const bool failed = std::ferror(file) != 0;
  // Saved now because fclose may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) throw RunFileError("cannot read " + named + ": " + std::strerror(error));
  return text;
}

void PrepareDumpFolder(const std::string& dir) {
  const std::string named = Named("the dump folder", dir);
  std::error_code ec;
  const std::filesystem::path folder(dir);
  // Checked first to give a plain message when a file is in the way. A missing folder passes and
  // is made below.
  if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec)) {
    throw RunFileError("cannot use " + named + ": it is not a folder");
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) throw RunFileError("cannot make " + named + ": " + ec.message());
  // Permissions alone do not tell (a read-only file system, or root): try.
  std::string probe = (folder / ".zelk-probe-XXXXXX").string();
  // mkstemp writes the name it chose over the X's, so probe must be writable, and the unlink below
  // then removes that very file.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) throw RunFileError("cannot write into " + named + ": " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
}

// Closes without reporting anything; a caller who needs to know that the file is whole must call
// Close first.
OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Open(const std::string& path, const std::string& what) {
  path_ = path;
  what_ = what;
  const std::string named = Named(what, path);
  if (const int error = OpenFileToWrite(path, false, file_)) {
    throw RunFileError("cannot write " + named + ": " + FileErrorText(error));
  }
}

// Keeps only the first failure, as later ones tend to follow from it. Returns false so that
// callers can return its result directly.
bool OutputFile::Fail(int error) {
  if (problem_.empty()) {
    problem_ = "cannot write " + Named(what_, path_) + ": " + std::strerror(error != 0 ? error : EIO);
  }
  return false;
}

bool OutputFile::Write(const std::string& text) {
  // With no file open and no failure this is true, so writing without a record file counts as
  // success. After a failure the file is not written again.
  if (!file_ || !problem_.empty()) return problem_.empty();
  // Cleared so that Fail cannot report an older error; if errno stays 0 it uses EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return Fail(errno);
  return true;
}

bool OutputFile::Flush() {
  if (!file_ || !problem_.empty()) return problem_.empty();
  errno = 0;
  if (std::fflush(file_) != 0) return Fail(errno);
  return true;
}

bool OutputFile::Close() {
  if (!file_) return problem_.empty();
  // The result can be ignored because Fail has already stored it in problem_.
  Flush();
  errno = 0;
  if (std::fclose(file_) != 0) Fail(errno);
  // The pointer is invalid after fclose even when that failed. Clearing it keeps the destructor
  // from closing twice and lets a second Close repeat the first one's answer.
  file_ = nullptr;
  return problem_.empty();
}

}  // namespace zelk::platform
