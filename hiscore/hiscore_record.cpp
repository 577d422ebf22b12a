/*
 * Converts hiscore entries to fixed-size records and back, one at a time or as a table. Record i
 * starts at i * HISCORE_RECORD_SIZE, with no header or count, so the number of entries follows
 * from the byte count alone.
 */
#include "hiscore/hiscore_record.h"

#include <algorithm>
#include <cstring>

#include "hiscore/hiscore_file.h"
#include "hiscore/real48.h"

namespace zelk::hiscore {

static_assert(TIME_OFFSET + REAL48_SIZE == HISCORE_RECORD_SIZE);

void EncodeHiscoreEntry(const HiscoreEntry& entry, uint8_t* record) {
  std::memset(record, 0, HISCORE_RECORD_SIZE);
  const size_t length = std::min<size_t>(entry.name.size(), NAME_FIELD_SIZE);
  record[0] = static_cast<uint8_t>(length);
  std::memcpy(record + 1, entry.name.data(), length);
  EncodeReal48(entry.seconds, record + TIME_OFFSET);
}

HiscoreEntry DecodeHiscoreEntry(const uint8_t* record) {
  HiscoreEntry entry;
  // The length byte cannot exceed 255, so the name stays inside its field whatever the file holds.
  entry.name.assign(reinterpret_cast<const char*>(record + 1), record[0]);
  entry.seconds = DecodeReal48(record + TIME_OFFSET);
  return entry;
}

HiscoreTable DecodeHiscoreTable(const std::vector<uint8_t>& bytes, size_t maxEntries) {
  // Division drops a partial record: 600 bytes give 600 / 262 = 2 entries, and the last 76 bytes
  // are ignored.
  const size_t whole = std::min(bytes.size() / HISCORE_RECORD_SIZE, maxEntries);
  HiscoreTable table;
  table.reserve(whole);
  for (size_t i = 0; i < whole; ++i)
    table.push_back(DecodeHiscoreEntry(bytes.data() + i * HISCORE_RECORD_SIZE));
  return table;
}

std::vector<uint8_t> EncodeHiscoreTable(const HiscoreTable& table) {
  std::vector<uint8_t> bytes(table.size() * HISCORE_RECORD_SIZE);
  for (size_t i = 0; i < table.size(); ++i)
    EncodeHiscoreEntry(table[i], bytes.data() + i * HISCORE_RECORD_SIZE);
  return bytes;
}

}  // namespace zelk::hiscore
