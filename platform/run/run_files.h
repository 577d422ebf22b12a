// The files and folders a run reads and writes because the command line
// named them: the input file, the record file, the dump folder (the sound
// file is wav_writer.h's). Each is tried before the run, so that what cannot
// be used is a message naming it, never a run that quietly loses its output;
// a write that fails during the run ends the run (Machine::FailRunFile).
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zelk::platform {

// A file or folder of the command line that cannot be used; what() is the
// whole message ("cannot write the record file 'x': Permission denied").
struct RunFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Input files larger than this are refused: no input of ours comes near it,
// and a device that never ends (/dev/zero) must not fill the memory.
constexpr uint64_t MAX_INPUT_BYTES = 64ull << 20;

// The whole of an input file (what names it in messages). A folder, a file
// that cannot be read and one over MAX_INPUT_BYTES are RunFileErrors.
std::string ReadInputFile(const std::string& path, const std::string& what);

// Makes the dump folder as `mkdir -p` does and tries writing into it.
void PrepareDumpFolder(const std::string& dir);

// A file written as the run goes (the record file). Open throws a
// RunFileError; Write and Flush return false once a write has failed, and
// Problem() says which file and why.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Open(const std::string& path, const std::string& what);
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(const std::string& text);
  // Hands what is buffered to the system.
  bool Flush();
  // Flushes and closes; false when the file is not whole on disk.
  bool Close();
  const std::string& Problem() const { return problem_; }

 private:
  bool Fail(int error);

  FILE* file_ = nullptr;
  std::string path_;
  std::string what_;
  std::string problem_;
};

}  // namespace zelk::platform
