// The speaker's sound as a WAV file (16-bit mono PCM), written as the run
// goes rather than held in memory. A WAV file counts its
// bytes in 32 bits: the writer refuses to pass 4 GB, so that the file it
// leaves is always whole and says its own length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelk::platform {

// The most sample bytes a WAV file can hold: its RIFF size, 36 bytes of
// header past the size field plus the samples, must fit in 32 bits.
constexpr uint64_t WAV_MAX_DATA_BYTES = (0xFFFFFFFFull - 36) & ~1ull;

class WavWriter {
 public:
  // `maxDataBytes` is the limit of the samples' bytes (the tests make it small).
  explicit WavWriter(uint64_t maxDataBytes = WAV_MAX_DATA_BYTES) : maxDataBytes_(maxDataBytes) {}
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file; throws RunFileError when it cannot be written.
  void Open(const std::string& path, int sampleRate);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends samples. False, with Problem() set, when the write failed or
  // the samples would take the file past its limit (then none of them are
  // written: the file stays whole).
  bool Write(const int16_t* samples, size_t count);
  // Finishes the header and closes; false when the file is not whole.
  bool Close();
  uint64_t DataBytes() const { return dataBytes_; }
  const std::string& Problem() const { return problem_; }

 private:
  bool Fail(const std::string& why);

  void* file_ = nullptr;  // FILE
  std::string path_;
  int sampleRate_ = 0;
  uint64_t maxDataBytes_;
  uint64_t dataBytes_ = 0;
  std::string problem_;
};

}  // namespace zelk::platform
