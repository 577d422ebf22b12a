// The file operations under the hiscore tables: reading a file of bounded
// size, and replacing a file so that at every instant the disk holds either
// the old contents or the new, never a mixture. All of them report the
// system's error code (errno), 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::hiscore {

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
// not replaced (EACCES). On failure the temporary file is removed and `path`
// is as it was. Each writer has a temporary file of its own, so writers in
// other processes never write into each other's.
int ReplaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a new file as ReplaceFileAtomically does, but gives it `path` only
// while no file has that name: EEXIST, and nothing left behind, when one
// has, even one that another process made a moment before. A `path` that is
// a symbolic link is a name taken.
int CreateFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Ends the program with "Runtime error <code>: <file>: <reason>" and the
// code as the exit status.
[[noreturn]] void HiscoreFileError(const std::string& path, int error);

}  // namespace zelk::hiscore
