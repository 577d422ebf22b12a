/*
 * Streams 16-bit mono samples to disk behind a header that first claims the largest size and gets
 * the real one at the end. Open comes first, then Write as often as needed, then Close, which the
 * destructor also calls. The first failure stays in problem_: after it Write takes no more
 * samples, while Close still corrects the sizes and closes the file.
 */
#include "platform/run/wav_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/files/quote.h"
#include "platform/run/run_files.h"

namespace zelk::platform {
namespace {

constexpr long DATA_SIZE_AT = 40;
constexpr long RIFF_SIZE_AT = 4;

std::string Named(const std::string& path) { return "the sound file " + QuoteName(path); }

void PutU32(uint8_t* at, uint64_t v) {
  // Lowest byte first, whatever the host's order: 0x12345678 becomes 78 56 34 12. Bits above the
  // 32nd are dropped.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// The 44-byte header of 16-bit mono PCM with `dataBytes` of samples.
void Header(uint8_t* h, int sampleRate, uint64_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the 8 bytes up to its own end: 1000 samples give 2000 data bytes and
  // a size of 2036.
  PutU32(h + RIFF_SIZE_AT, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);  // PCM
  PutU16(h + 22, 1);  // mono
  PutU32(h + 24, static_cast<uint32_t>(sampleRate));
  PutU32(h + 28, static_cast<uint32_t>(sampleRate) * 2);
  PutU16(h + 32, 2);
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + DATA_SIZE_AT, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

void WavWriter::Open(const std::string& path, int sampleRate) {
  path_ = path;
  sampleRate_ = sampleRate;
  FILE* file = nullptr;
  if (const int error = OpenFileToWrite(path, false, file)) {
    throw RunFileError("cannot write " + Named(path) + ": " + FileErrorText(error));
  }
  file_ = file;
  // Until the end says otherwise the header claims the most it can hold, as
  // a file read while it is written should.
  uint8_t header[44];
  Header(header, sampleRate, maxDataBytes_);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) Fail(std::strerror(errno));
}

bool WavWriter::Fail(const std::string& why) {
  // The first reason is kept, since later failures usually follow from it.
  if (problem_.empty()) problem_ = "cannot write " + Named(path_) + ": " + why;
  return false;
}

bool WavWriter::Write(const int16_t* samples, size_t count) {
  if (!file_ || !problem_.empty()) return problem_.empty();
  const uint64_t bytes = uint64_t{count} * 2;
  // Checked before anything is written, so a block is refused whole.
  if (dataBytes_ + bytes > maxDataBytes_) return Fail("a WAV file holds at most 4 GB of sound");
  uint8_t buffer[8192];
  size_t done = 0;
  errno = 0;
  while (done < count) {
    const size_t n = std::min(count - done, sizeof buffer / 2);
    // The buffer takes 4096 samples, so 10000 go out as 4096, 4096 and 1808.
    for (size_t i = 0; i < n; ++i) PutU16(buffer + 2 * i, static_cast<uint16_t>(samples[done + i]));
    if (std::fwrite(buffer, 2, n, static_cast<FILE*>(file_)) != n) {
      return Fail(std::strerror(errno != 0 ? errno : EIO));
    }
    done += n;
    dataBytes_ += 2 * n;
  }
  return true;
}

bool WavWriter::Close() {
  if (!file_) return problem_.empty();
  FILE* file = static_cast<FILE*>(file_);
  // Cleared first, so that a second Close, such as the destructor's, returns early.
  file_ = nullptr;
  errno = 0;
  // Flushed before fstat, so that the size on disk includes what stdio still held.
  if (std::fflush(file) != 0) Fail(std::strerror(errno != 0 ? errno : EIO));
  // The sizes the samples came to. When a write failed (a full disk), only
  // what reached the disk counts: what the header says is all there.
  struct stat info {};
  if (!problem_.empty() && ::fstat(fileno(file), &info) == 0) {
    const uint64_t onDisk =
        static_cast<uint64_t>(info.st_size) > 44 ? static_cast<uint64_t>(info.st_size) - 44 : 0;
    // Rounded down to whole samples: 10001 bytes past the header count as 10000.
    dataBytes_ = std::min(dataBytes_, onDisk & ~uint64_t{1});
  }
  uint8_t header[44];
  Header(header, sampleRate_, dataBytes_);
  if (std::fseek(file, RIFF_SIZE_AT, SEEK_SET) == 0) {
    std::fwrite(header + RIFF_SIZE_AT, 1, 4, file);
    std::fseek(file, DATA_SIZE_AT, SEEK_SET);
    std::fwrite(header + DATA_SIZE_AT, 1, 4, file);
  }
  if (std::fclose(file) != 0) Fail(std::strerror(errno != 0 ? errno : EIO));
  return problem_.empty();
}

}  // namespace zelk::platform
