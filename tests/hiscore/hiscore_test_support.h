// Helpers of the hiscore tests: tables on disk, written and read without
// the code under test.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hiscore/hiscore_record.h"

namespace zelk::hiscore::testing {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteTable(const std::string& path, const HiscoreTable& table) {
  WriteBytes(path, EncodeHiscoreTable(table));
}

inline HiscoreTable ReadTableFile(const std::string& path) {
  return DecodeHiscoreTable(FileBytes(path), 1000);
}

// Ten entries "P1".."P10" with the given times.
inline HiscoreTable NumberedTable(const std::vector<double>& times) {
  HiscoreTable table;
  for (size_t i = 0; i < times.size(); ++i) table.push_back({"P" + std::to_string(i + 1), times[i]});
  return table;
}

}  // namespace zelk::hiscore::testing
