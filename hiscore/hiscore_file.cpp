#include "hiscore/hiscore_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "core/settings.h"
#include "hiscore/hiscore_lock.h"
#include "hiscore/hiscore_record.h"
#include "platform/faces/host.h"
#include "platform/files/files.h"

namespace zelk::hiscore {
namespace {

constexpr size_t TABLE_BYTES = static_cast<size_t>(HISCORE_ENTRIES) * HISCORE_RECORD_SIZE;

// Our own hall of fame for a fresh table.
const char* const DEFAULT_HISCORE_NAMES[HISCORE_ENTRIES] = {
    "THE RED ROCKET", "MISS SKID MARK", "GRAVEL-PIT GUSTAV", "CAPTAIN HANDBRAKE", "TURBO TORSTEN",
    "SLIDING SIV",    "DOCTOR DONUT",   "YELLOW THUNDER",    "LATE BRAKER LASSE", "SUNDAY DRIVER",
};

HiscoreTable DefaultTable(int laps) {
  const int m = laps / 3;
  HiscoreTable table;
  for (int k = 0; k < HISCORE_ENTRIES; ++k)
    table.push_back({DEFAULT_HISCORE_NAMES[k], DEFAULT_HISCORE_TIMES[k] * m});
  return table;
}

// The file's first ten entries; `bytes` gets what was read, one byte more
// than ten entries at most, so that a longer file shows.
int ReadTable(std::vector<uint8_t>& bytes, HiscoreTable& table) {
  const int error = platform::ReadFileBytes(HiscoreFilePath(), TABLE_BYTES + 1, bytes);
  table = error == 0 ? DecodeHiscoreTable(bytes, HISCORE_ENTRIES) : HiscoreTable{};
  return error;
}

// How many entries the working arrays got from the file at the last read
// (-1: none, the read failed).
int g_lastRead = -1;

// Entries 1..n of the working arrays; the places behind them are emptied.
void FillWorkingArrays(const HiscoreTable& table) {
  for (int i = 1; i <= HISCORE_ENTRIES; ++i) {
    const bool present = static_cast<size_t>(i) <= table.size();
    hiscoreTimes[i] = present ? table[i - 1].seconds : 0.0;
    hiscoreNames[i] = present ? table[i - 1].name : std::string();
  }
}

// Whether the file holds what the working arrays got from it last.
bool AsLastRead(const HiscoreTable& table) {
  if (static_cast<int>(table.size()) != g_lastRead) return false;
  for (int i = 1; i <= g_lastRead; ++i) {
    if (table[i - 1].name != hiscoreNames[i] || table[i - 1].seconds != hiscoreTimes[i]) return false;
  }
  return true;
}

HiscoreTable WorkingArrays(int n) {
  HiscoreTable table;
  for (int i = 1; i <= n; ++i) table.push_back({hiscoreNames[i], hiscoreTimes[i]});
  return table;
}

// Stable: entries with equal times never swap.
void BubbleSortWorkingArrays(int n) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int j = 1; j < n; ++j) {
      if (hiscoreTimes[j + 1] < hiscoreTimes[j]) {
        std::swap(hiscoreTimes[j], hiscoreTimes[j + 1]);
        std::swap(hiscoreNames[j], hiscoreNames[j + 1]);
        swapped = true;
      }
    }
  }
}

}  // namespace

const double DEFAULT_HISCORE_TIMES[HISCORE_ENTRIES] = {30.0, 31.0, 31.5, 32.0, 33.0,
                                                       33.5, 34.0, 34.5, 35.0, 36.5};

std::string hiscoreFile = "hiscore1.dat";
double hiscoreTimes[HISCORE_ENTRIES + 1] = {};
std::string hiscoreNames[HISCORE_ENTRIES + 1];

std::string HiscoreFileNameFor(int laps) { return "hiscore" + std::to_string(laps / 3) + ".dat"; }

void BindHiscoreFile(const std::string& name) { hiscoreFile = name; }

std::string HiscoreFilePath() { return platform::ThePaths().UserFile(hiscoreFile); }

bool HiscoreFileExists() { return platform::ProbeFile(HiscoreFilePath()) == 0; }

void EnsureHiscoreFile() {
  const std::string path = HiscoreFilePath();
  int probe = platform::ProbeFile(path);
  if (probe == 0) return;
  // A file that is there but cannot be opened is not ours to replace.
  if (probe != ENOENT) HiscoreFileError(path, probe);
  // Another copy of the game may be making it at this moment: under the
  // lock, either it has, or this one makes it.
  const TableLock lock(path);
  if (lock.Error()) HiscoreFileError(path, lock.Error());
  probe = platform::ProbeFile(path);
  if (probe == 0) return;
  if (probe != ENOENT) HiscoreFileError(path, probe);
  if (int error = platform::ReplaceFileAtomically(path, EncodeHiscoreTable(DefaultTable(core::gameSettings.laps)))) {
    HiscoreFileError(path, error);
  }
}

void RefuseTablesThatAreNotFiles() {
  for (int laps : {3, 6, 9}) {
    const std::string path = platform::ThePaths().UserFile(HiscoreFileNameFor(laps));
    const int probe = platform::ProbeFile(path);
    if (probe == EISDIR || probe == EINVAL) HiscoreFileError(path, probe);
  }
}

int ReadHiscores() {
  std::vector<uint8_t> bytes;
  HiscoreTable table;
  const int error = ReadTable(bytes, table);
  FillWorkingArrays(table);
  g_lastRead = error == 0 ? static_cast<int>(table.size()) : -1;
  return g_lastRead;
}

void ReplaceTenthHiscore(const std::string& name, double seconds) {
  const std::string path = HiscoreFilePath();
  const TableLock lock(path);
  if (lock.Error()) HiscoreFileError(path, lock.Error());
  std::vector<uint8_t> bytes;
  HiscoreTable table;
  if (int error = ReadTable(bytes, table)) HiscoreFileError(path, error);
  const HiscoreEntry entry{name, seconds};
  if (AsLastRead(table)) {
    if (table.size() == HISCORE_ENTRIES) {
      table.back() = entry;
    } else {
      table.push_back(entry);  // an empty place in a short table
    }
  } else {
    // Another copy of the game has entered times since this one read the
    // table: the tenth place is not the one this time beat. It goes in by
    // its merit among the times there now, below those equal to it, and
    // stays out if it no longer beats the tenth.
    table.push_back(entry);
  }
  // Written in the order the sort that follows gives it (equal times keep
  // their places), so a run that ends between the two never leaves a table
  // out of order on the disk; the sort then finds nothing to do.
  std::stable_sort(table.begin(), table.end(),
                   [](const HiscoreEntry& a, const HiscoreEntry& b) { return a.seconds < b.seconds; });
  if (table.size() > HISCORE_ENTRIES) table.resize(HISCORE_ENTRIES);
  const std::vector<uint8_t> fresh = EncodeHiscoreTable(table);
  if (fresh == bytes) return;
  if (int error = platform::ReplaceFileAtomically(path, fresh)) HiscoreFileError(path, error);
}

void SortHiscoreFile() {
  const std::string path = HiscoreFilePath();
  const TableLock lock(path);
  if (lock.Error()) HiscoreFileError(path, lock.Error());
  std::vector<uint8_t> bytes;
  HiscoreTable table;
  if (int error = ReadTable(bytes, table)) HiscoreFileError(path, error);
  FillWorkingArrays(table);
  const int n = static_cast<int>(table.size());
  g_lastRead = n;
  BubbleSortWorkingArrays(n);
  const std::vector<uint8_t> sorted = EncodeHiscoreTable(WorkingArrays(n));
  if (sorted == bytes) return;  // already on the disk exactly so
  if (int error = platform::ReplaceFileAtomically(path, sorted)) HiscoreFileError(path, error);
}

bool Qualifies(double seconds, int entriesRead) {
  if (entriesRead < 0) return false;
  return entriesRead < HISCORE_ENTRIES || hiscoreTimes[HISCORE_ENTRIES] > seconds;
}

void HiscoreFileError(const std::string& path, int error) {
  core::FatalExit("Runtime error " + std::to_string(error) + ": " + path + ": " + std::strerror(error),
                  error);
}

}  // namespace zelk::hiscore
