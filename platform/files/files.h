// The game's files, for every part of it that reads or writes one (the
// hiscore tables, the replays and their index, the settings, the results,
// the pictures and tracks): reading a file of bounded size, replacing a file
// so that at every instant the disk holds either the old contents or the
// new, never a mixture, a lock shared by the copies of the game that run,
// and files opened to read or to write as the run goes.
//
// Every file is opened without blocking, and only a regular file is used:
// a FIFO, a device or a socket of the name (or one a link points to) is
// refused with EINVAL, a folder with EISDIR, and nothing ever waits on it.
// All of them report the system's error code (errno), 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zelk::platform {

// The steps of ReplaceFileAtomically, in order.
enum class WriteStep {
  CreateTemp,      // "<file>.tmp.XXXXXX" beside the file, a name no other writer has
  WriteFirstPart,  // the first half of the new bytes
  WriteRest,       // the other half
  SyncTemp,        // the new bytes on the disk
  CloseTemp,
  RenameOverOld,  // the new file takes the old one's name
  SyncFolder,     // the rename on the disk
};
constexpr int WRITE_STEP_COUNT = 7;

// For tests: called before each step; returning an error code makes that
// step fail with it (the hook may also end the process there).
using WriteStepHook = int (*)(WriteStep step);
void SetWriteStepHook(WriteStepHook hook);

// The temporary files of a rewrite of "<file>" are "<file>.tmp.XXXXXX", the
// X's made unique by mkstemp.
constexpr const char* TEMP_SUFFIX = ".tmp.";
std::string TempFileNameFor(const std::string& path);
// Whether `name` is such a temporary file of `fileName` (names without
// folders).
bool IsTempFileOf(const std::string& name, const std::string& fileName);

// What an error code of these functions says, for a message: "it is a
// folder", "it is not a regular file", else the system's text.
std::string FileErrorText(int error);

// 0 if the file is a regular file (or a link to one) that opens for
// reading, else the error code: EISDIR for a folder, EINVAL for any other
// kind of file (a FIFO, a device, a socket), which is never waited on.
int ProbeFile(const std::string& path);
// Up to maxBytes of the file from its start; a file that ProbeFile refuses
// gives its error.
int ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);
// Writes the bytes to a temporary file, flushes them to the disk and renames
// the temporary file over `path`. A `path` that is a symbolic link is
// written where the link points (the temporary file beside that), and the
// new file keeps the old one's permissions; one without write permission is
// not replaced (EACCES). Only a regular file is replaced: a FIFO, a device
// or a socket, of the name or where its link points, is left as it is
// (EINVAL), and so is a folder (EISDIR). On failure the temporary file is
// removed and `path` is as it was. Each writer has a temporary file of its
// own, so writers in other processes never write into each other's.
int ReplaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a new file as ReplaceFileAtomically does, but gives it `path` only
// while no file has that name: EEXIST, and nothing left behind, when one
// has, even one that another process made a moment before. A `path` that is
// a symbolic link is a name taken.
int CreateFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Opens a file to read, or to write as the run goes (`append` adds to its
// end, else it starts empty; a missing one is made): a regular file only,
// opened without blocking. On success `file` is the open file (the caller
// closes it), else nullptr and the error code is returned.
int OpenFileToRead(const std::string& path, std::FILE*& file);
int OpenFileToWrite(const std::string& path, bool append, std::FILE*& file);

// An exclusive lock on the file `lockPath` (made, empty, when missing),
// shared by every copy of the game: the constructor waits until this
// process holds it. The system lets go of it when its holder ends, killed
// or not, so a lock is never left behind. A lock file that is there but
// cannot be written locks as well; a link is never followed.
class FileLock {
 public:
  explicit FileLock(const std::string& lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // 0 when the lock is held, else why not (errno).
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace zelk::platform
