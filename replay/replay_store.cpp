#include "replay/replay_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "core/pictures.h"
#include "gfx/buffers.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_lock.h"
#include "platform/faces/console.h"
#include "platform/faces/host.h"
#include "platform/faces/timer.h"
#include "platform/files/files.h"
#include "platform/files/old_files.h"

namespace zelk::replay {
namespace {

namespace fs = std::filesystem;

constexpr const char* INDEX_HEADER = "# zelk replays of hiscore entries 1";
constexpr size_t MAX_INDEX_BYTES = 1u << 20;

void Warn(const std::string& line) { platform::TheConsole().ConsoleError("zelk: " + line + "\n"); }

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  return true;
}

// A replay's file name: the folder holds nothing else the game reads.
bool IsReplayName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, REPLAY_SUFFIX) == 0 &&
         name.find('/') == std::string::npos && name[0] != '.';
}

std::string IndexPath() { return platform::ThePaths().UserFile(INDEX_FILE); }

// What a replay's write killed before its end leaves: "<replay>.tmp.XXXXXX".
bool IsReplayTemp(const std::string& name) {
  const size_t at = name.rfind(platform::TEMP_SUFFIX);
  return at != std::string::npos && IsReplayName(name.substr(0, at)) && platform::IsTempFileOf(name, name.substr(0, at));
}

// A write of a replay takes well under a second: a temporary file older
// than this is no writer's.
constexpr int LEFTOVER_SECONDS = 60;

// The index as its file holds it; `error` when the file is there but cannot
// be read (no file is an index without lines).
struct IndexFile {
  int error = 0;
  std::vector<IndexLine> lines;
};

IndexFile ReadIndexFile() {
  std::vector<uint8_t> bytes;
  IndexFile index;
  index.error = platform::ReadFileBytes(IndexPath(), MAX_INDEX_BYTES + 1, bytes);
  if (index.error == ENOENT) index.error = 0;
  if (index.error == 0 && bytes.size() > MAX_INDEX_BYTES) index.error = EFBIG;
  if (index.error) return index;
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::string row;
  while (std::getline(text, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    IndexLine l;
    std::string name;
    if (!(fields >> l.laps >> l.ticks >> l.file)) continue;
    fields >> name;  // an empty name has no field
    if (!FromHex(name, l.name) || !IsReplayName(l.file) || (l.laps != 3 && l.laps != 6 && l.laps != 9))
      continue;
    index.lines.push_back(l);
  }
  return index;
}

void WriteIndex(const std::vector<IndexLine>& lines) {
  std::string text = std::string(INDEX_HEADER) + "\n";
  for (const IndexLine& l : lines) {
    text += std::to_string(l.laps) + " " + std::to_string(l.ticks) + " " + l.file + " " + Hex(l.name) + "\n";
  }
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  if (const int error = platform::ReplaceFileAtomically(IndexPath(), bytes)) {
    Warn("cannot write " + IndexPath() + ": " + platform::FileErrorText(error));
  }
}

bool EntryMatches(const hiscore::HiscoreEntry& entry, const IndexLine& line) {
  return entry.name == line.name && std::llround(entry.seconds * 100.0) == static_cast<long long>(line.ticks);
}

// The tables as they are now, by laps.
hiscore::HiscoreTable TableOf(int laps) {
  std::vector<uint8_t> bytes;
  const std::string path = platform::ThePaths().UserFile(hiscore::HiscoreFileNameFor(laps));
  if (platform::ReadFileBytes(path, hiscore::HISCORE_ENTRIES * hiscore::HISCORE_RECORD_SIZE, bytes) != 0)
    return {};
  return hiscore::DecodeHiscoreTable(bytes, hiscore::HISCORE_ENTRIES);
}

bool StillInTable(const IndexLine& line) {
  for (const hiscore::HiscoreEntry& e : TableOf(line.laps)) {
    if (EntryMatches(e, line)) return true;
  }
  return false;
}

// Where a name sorts among the replays from the oldest: by the moment and
// race it names, then by the number a later replay of the same moment got
// ("-2", "-3" ... before the suffix; the first has none). A name of another
// form sorts by itself.
struct NameOrder {
  std::string moment;
  unsigned long copy = 1;
};

bool Older(const NameOrder& a, const NameOrder& b) {
  return a.moment != b.moment ? a.moment < b.moment : a.copy < b.copy;
}

NameOrder OrderOf(const std::string& name) {
  const std::string stem = name.substr(0, name.size() - std::strlen(REPLAY_SUFFIX));
  const size_t laps = stem.rfind("-L");
  const size_t dash = stem.rfind('-');
  // A copy's number: one to nine digits after the laps' own digits.
  if (laps == std::string::npos || dash <= laps + 2 || dash + 1 == stem.size() || stem.size() - dash > 10)
    return {stem, 1};
  for (size_t i = laps + 2; i < dash; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(stem[i]))) return {stem, 1};
  }
  unsigned long copy = 0;
  const char* first = stem.data() + dash + 1;
  const char* last = stem.data() + stem.size();
  const auto [end, error] = std::from_chars(first, last, copy);
  if (error != std::errc() || end != last) return {stem, 1};
  return {stem.substr(0, dash), copy};
}

bool WriteNew(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (const int error = platform::ReplaceFileAtomically(path, bytes)) {
    Warn("cannot write the replay " + path + ": " + platform::FileErrorText(error));
    return false;
  }
  return true;
}

}  // namespace

std::string ReplayFolder() { return platform::ThePaths().UserFile(REPLAY_FOLDER); }

std::string ReplayFileName(const platform::CalendarTime& t, int track, int laps) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-T%d-L%d%s", t.year, t.month, t.day, t.hour,
                t.minute, t.second, track, laps, REPLAY_SUFFIX);
  return name;
}

std::string SaveNewReplay(const Replay& replay, const platform::CalendarTime& time) {
  const fs::path folder = ReplayFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      Warn("cannot make the folder " + folder.string() + " for replays: " + ec.message());
      return {};
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // A name after every replay of the same moment, so that the new one is
  // listed as the newest (the first of the moment may have been removed as
  // the oldest), and taken in one step: another game saving a race in the
  // same second (a second window, the other side of an online race on this
  // computer) gets the next.
  const std::string base = ReplayFileName(time, replay.trackNumber, replay.laps);
  const std::string moment = base.substr(0, base.size() - std::strlen(REPLAY_SUFFIX));
  unsigned long copy = 0;
  for (const std::string& p : ListReplays()) {
    const NameOrder o = OrderOf(fs::path(p).filename().string());
    if (o.moment == moment) copy = std::max(copy, o.copy);
  }
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  std::string path;
  for (;;) {
    ++copy;
    path = (folder / (copy == 1 ? base : moment + "-" + std::to_string(copy) + REPLAY_SUFFIX)).string();
    const int error = platform::CreateFileAtomically(path, bytes);
    if (error == 0) break;
    if (error != EEXIST) {
      Warn("cannot write the replay " + path + ": " + platform::FileErrorText(error));
      return {};
    }
  }
  PruneReplays();
  return path;
}

bool RewriteReplay(const std::string& path, const Replay& replay) {
  return WriteNew(path, EncodeReplay(replay));
}

std::vector<std::string> ListReplays() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(ReplayFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsReplayName(name) && it->is_regular_file(ec)) names.push_back(name);
  }
  // Newest first: the names begin with the date and time, and a later
  // replay of the same second has the higher number.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const NameOrder x = OrderOf(a), y = OrderOf(b);
    return Older(y, x) || (!Older(x, y) && a > b);
  });
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back((fs::path(ReplayFolder()) / n).string());
  return paths;
}

void PruneReplays() {
  platform::RemoveOldFiles(ReplayFolder(), &IsReplayTemp, LEFTOVER_SECONDS);
  // The index, the tables it is checked against and the files it names
  // change only under the tables' lock.
  const hiscore::TableLock lock(IndexPath());
  if (lock.Error()) {
    Warn("cannot lock " + IndexPath() + " (" + std::strerror(lock.Error()) + "): no old replay is removed");
    return;
  }
  const IndexFile index = ReadIndexFile();
  if (index.error) {
    // Any replay may be an entry's: none goes.
    Warn(IndexPath() + " cannot be read (" + std::strerror(index.error) + "): no old replay is removed");
    return;
  }
  std::vector<IndexLine> kept;
  std::set<std::string> referenced;
  for (const IndexLine& line : index.lines) {
    if (!StillInTable(line)) continue;
    kept.push_back(line);
    referenced.insert(line.file);
  }
  if (kept != index.lines) WriteIndex(kept);
  const std::vector<std::string> all = ListReplays();
  for (size_t i = KEEP_NEWEST; i < all.size(); ++i) {
    const std::string name = fs::path(all[i]).filename().string();
    if (referenced.count(name) != 0) continue;
    std::error_code ec;
    fs::remove(all[i], ec);
    if (ec) Warn("cannot remove the old replay " + all[i] + ": " + ec.message());
  }
}

std::vector<IndexLine> ReadIndex() { return ReadIndexFile().lines; }

void AddToIndex(const IndexLine& line) {
  // Under the lock of the tables, so that another copy of the game adding
  // its entry or pruning at this moment never writes over this one's line.
  const hiscore::TableLock lock(IndexPath());
  if (lock.Error()) {
    Warn("cannot lock " + IndexPath() + " (" + std::strerror(lock.Error()) + "): the replay of " + line.file +
         " is not linked to its entry");
    return;
  }
  IndexFile index = ReadIndexFile();
  if (index.error) {
    Warn(IndexPath() + " cannot be read (" + std::strerror(index.error) + "): the replay of " + line.file +
         " is not linked to its entry");
    return;
  }
  index.lines.push_back(line);
  WriteIndex(index.lines);
}

std::string ReplayOfEntry(int laps, const hiscore::HiscoreEntry& entry) {
  for (const IndexLine& line : ReadIndex()) {
    if (line.laps != laps || !EntryMatches(entry, line)) continue;
    const fs::path path = fs::path(ReplayFolder()) / line.file;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path.string();
  }
  return {};
}

bool TrackChecksum(const std::string& trackFile, uint32_t& size, uint32_t& crc) {
  std::vector<uint8_t> bytes;
  if (platform::ReadFileBytes(platform::ThePaths().DataFile(trackFile), gfx::TRACK_FILE_SIZE, bytes) != 0) {
    return false;
  }
  size = static_cast<uint32_t>(bytes.size());
  crc = core::TrackCrc(bytes.data(), bytes.size());
  return true;
}

namespace {

Loaded Refused(const std::string& problem, const std::string& screenLine) {
  Loaded loaded;
  loaded.problem = problem;
  loaded.screenLine = screenLine;
  return loaded;
}

const char* ScreenLine(ReplayProblem problem) {
  switch (problem) {
    case ReplayProblem::NotAReplay:
      return "THE FILE IS NOT A REPLAY";
    case ReplayProblem::Short:
      return "THE REPLAY IS CUT SHORT";
    case ReplayProblem::UnknownVersion:
      return "THE REPLAY IS OF ANOTHER VERSION";
    default:
      return "THE REPLAY IS DAMAGED";
  }
}

}  // namespace

Loaded LoadReplay(const std::string& path) {
  Loaded loaded;
  std::vector<uint8_t> bytes;
  if (path.empty()) return Refused("no replay", "THE REPLAY CANNOT BE READ");
  if (const int error = platform::ReadFileBytes(path, MAX_REPLAY_BYTES + 1, bytes)) {
    return Refused(path + " cannot be read (" + platform::FileErrorText(error) + ")", "THE REPLAY CANNOT BE READ");
  }
  if (bytes.size() > MAX_REPLAY_BYTES)
    return Refused(path + " is too big to be a replay", "THE REPLAY IS DAMAGED");
  Decoded decoded = DecodeReplay(bytes.data(), bytes.size());
  if (decoded.problem != ReplayProblem::None) {
    return Refused(path + " " + DescribeProblem(decoded.problem, decoded.detail),
                   ScreenLine(decoded.problem));
  }
  const Replay& rp = decoded.replay;
  uint32_t size = 0, crc = 0;
  if (!TrackChecksum(rp.trackFile, size, crc)) {
    return Refused(path + " was made on " + rp.trackFile + ", which cannot be read",
                   "THE REPLAY'S TRACK CANNOT BE READ");
  }
  if (size != rp.trackSize || crc != rp.trackCrc) {
    return Refused(path + " was made on another " + rp.trackFile + " (the track file has changed since)",
                   "THE REPLAY IS OF ANOTHER TRACK FILE");
  }
  loaded.ok = true;
  loaded.replay = std::move(decoded.replay);
  return loaded;
}

}  // namespace zelk::replay
