// Whole games in the headless binary: input files built event by event, the
// files a run leaves behind (frame dumps, the WAV, the record, the hiscore
// table), and a hiscore file written and read byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "headless_fixture.h"

namespace zelk::testing {

// An input file in the making.
class Script {
 public:
  // Down at `frame`, up `hold` frames later.
  Script& Tap(uint64_t frame, const std::string& key, uint64_t hold = 3) {
    Line(frame, "down " + key);
    Line(frame + hold, "up " + key);
    return *this;
  }
  Script& Down(uint64_t frame, const std::string& key) { return Line(frame, "down " + key); }
  Script& Up(uint64_t frame, const std::string& key) { return Line(frame, "up " + key); }
  Script& Type(uint64_t frame, const std::string& utf8) { return Line(frame, "text " + utf8); }
  Script& Append(const std::string& lines) {
    text_ += lines;
    return *this;
  }
  const std::string& Text() const { return text_; }
  void Write(const std::filesystem::path& path) const { std::ofstream(path) << text_; }

 private:
  Script& Line(uint64_t frame, const std::string& what) {
    text_ += std::to_string(frame) + " " + what + "\n";
    return *this;
  }
  std::string text_;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadString(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen bytes (and palette) of frame `frame` dumped into `dir`.
inline std::vector<uint8_t> ReadDump(const std::filesystem::path& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.bin", static_cast<unsigned long long>(frame));
  return ReadBytes(dir / name);
}

// The highest frame number of the events in an input or record file.
inline uint64_t LastEventFrame(const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  uint64_t last = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    last = std::max<uint64_t>(last, std::stoull(line));
  }
  return last;
}

// When retrace k begins, in seconds and in 48 kHz samples.
inline double FrameSeconds(uint64_t frame) { return double(frame) * 1796.0 / 125875.0; }
inline size_t FrameSample(uint64_t frame) { return static_cast<size_t>(FrameSeconds(frame) * 48000.0); }

// ---- hiscore files -------------------------------------------------------

struct HiscoreRow {
  std::string name;  // code page 437
  double seconds = 0;
};

// The 6-byte real: exponent with bias 129, 39-bit fraction (least
// significant byte first), the sign in the top bit; rounded to the nearest.
inline std::vector<uint8_t> Real48(double value) {
  std::vector<uint8_t> bytes(6, 0);
  if (value == 0) return bytes;
  int exponent = 0;
  const double mantissa = 2 * std::frexp(std::fabs(value), &exponent);  // [1, 2)
  int stored = exponent - 1 + 129;
  auto fraction = static_cast<uint64_t>(std::nearbyint(std::ldexp(mantissa - 1, 39)));
  if (fraction == (uint64_t{1} << 39)) {
    fraction = 0;
    ++stored;
  }
  bytes[0] = static_cast<uint8_t>(stored);
  for (int i = 1; i <= 5; ++i, fraction >>= 8) bytes[i] = static_cast<uint8_t>(fraction & 0xFF);
  if (value < 0) bytes[5] |= 0x80;
  return bytes;
}

inline double FromReal48(const uint8_t* b) {
  if (b[0] == 0) return 0;
  uint64_t fraction = b[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | b[i];
  const double v = std::ldexp(1 + std::ldexp(double(fraction), -39), b[0] - 129);
  return (b[5] & 0x80) ? -v : v;
}

inline std::vector<uint8_t> HiscoreBytes(const std::vector<HiscoreRow>& rows) {
  std::vector<uint8_t> bytes;
  for (const HiscoreRow& row : rows) {
    std::vector<uint8_t> entry(262, 0);
    entry[0] = static_cast<uint8_t>(row.name.size());
    for (size_t i = 0; i < row.name.size(); ++i) entry[1 + i] = static_cast<uint8_t>(row.name[i]);
    const auto time = Real48(row.seconds);
    std::copy(time.begin(), time.end(), entry.begin() + 256);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// Compares a hiscore file with the rows it should hold: every byte that
// carries something (name length, name, time); the bytes behind a name are
// free.
inline void ExpectHiscoreFile(const std::vector<uint8_t>& file, const std::vector<HiscoreRow>& rows) {
  ASSERT_EQ(file.size(), rows.size() * 262);
  const auto expected = HiscoreBytes(rows);
  for (size_t k = 0; k < rows.size(); ++k) {
    const size_t at = k * 262;
    const size_t length = expected[at];
    EXPECT_EQ(file[at], length) << "entry " << k + 1;
    for (size_t i = 1; i <= length; ++i) EXPECT_EQ(file[at + i], expected[at + i]) << "entry " << k + 1;
    for (size_t i = 256; i < 262; ++i) {
      EXPECT_EQ(file[at + i], expected[at + i])
          << "entry " << k + 1 << " (" << rows[k].name << ") time byte " << i - 256;
    }
  }
}

// A new time goes over the tenth entry and the sort moves it up past every
// greater time: it ranks below an equal one.
inline std::vector<HiscoreRow> Enter(std::vector<HiscoreRow> rows, const HiscoreRow& entry) {
  rows[9] = entry;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const HiscoreRow& a, const HiscoreRow& b) { return a.seconds < b.seconds; });
  return rows;
}

}  // namespace zelk::testing
