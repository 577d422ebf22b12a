// One 262-byte entry of a hiscore file, and a table of them: a length byte,
// 255 name bytes (the first `length` of them are the name) and the time in
// seconds as a 6-byte real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::hiscore {

constexpr int NAME_FIELD_SIZE = 255;
constexpr int TIME_OFFSET = 1 + NAME_FIELD_SIZE;

struct HiscoreEntry {
  std::string name;  // code page 437, at most 255 characters
  double seconds = 0;
};

using HiscoreTable = std::vector<HiscoreEntry>;

// Names longer than 255 characters are cut; the unused name bytes are 0.
void EncodeHiscoreEntry(const HiscoreEntry& entry, uint8_t* record);
HiscoreEntry DecodeHiscoreEntry(const uint8_t* record);

// The entries of a file's bytes in order, at most `maxEntries`; a trailing
// partial record is ignored.
HiscoreTable DecodeHiscoreTable(const std::vector<uint8_t>& bytes, size_t maxEntries);
std::vector<uint8_t> EncodeHiscoreTable(const HiscoreTable& table);

}  // namespace zelk::hiscore
