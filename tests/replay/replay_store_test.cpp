// The replays folder: every race saved keeps a file of its own, even when
// many are saved in the same second, by this game or by others at once;
// the folder lists them newest first, and the oldest go when more than the
// folder keeps are there.
#include "replay/replay_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "platform/files/files.h"
#include "replay/replay_format.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

constexpr platform::CalendarTime MOMENT{2026, 12, 22, 10, 30, 15};
constexpr const char* FIRST_NAME = "20261222-103015-T1-L3.zrp";

// A replay told from the others by its winner's time.
replay::Replay RaceNumbered(uint32_t n) {
  replay::Replay rp;
  rp.gameVersion = "1.01";
  rp.trackFile = "bana1.lev";
  rp.clock.tickPeriod = 11931;
  rp.winner = 1;
  rp.cars[1] = {true, 5000 + n, "RED"};
  rp.controls[1].assign(10, race::CarInput{.accelerate = true});
  rp.checks.push_back({10, 1});
  return rp;
}

uint32_t NumberOf(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(platform::ReadFileBytes(path, replay::MAX_REPLAY_BYTES, bytes), 0) << path;
  const replay::Decoded d = replay::DecodeReplay(bytes.data(), bytes.size());
  EXPECT_EQ(d.problem, replay::ReplayProblem::None) << path;
  return d.replay.cars[1].finishTime - 5000;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Runs `game` in `games` processes that start together; each returns how
// many of its steps failed, and all must return 0.
void GamesAtOnce(int games, int (*game)(int g)) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> pids;
  for (int g = 0; g < games; ++g) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);
      _exit(game(g));
    }
    pids.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

class ReplayStoreTest : public HeadlessTest {
 protected:
  TempDir dir_;
};

TEST_F(ReplayStoreTest, RacesOfOneSecondEachKeepAFileNewestFirst) {
  for (uint32_t n = 1; n <= 12; ++n) ASSERT_FALSE(replay::SaveNewReplay(RaceNumbered(n), MOMENT).empty());
  const std::vector<std::string> listed = replay::ListReplays();
  ASSERT_EQ(listed.size(), 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(NumberOf(listed[i]), 12 - i) << NameOf(listed[i]);
  EXPECT_EQ(NameOf(listed[0]), "20261222-103015-T1-L3-12.zrp");
  EXPECT_EQ(NameOf(listed[2]), "20261222-103015-T1-L3-10.zrp");
  EXPECT_EQ(NameOf(listed[3]), "20261222-103015-T1-L3-9.zrp");
  EXPECT_EQ(NameOf(listed[11]), FIRST_NAME);
  // A later second is newer than every number of an earlier one.
  platform::CalendarTime later = MOMENT;
  later.second += 1;
  const std::string next = replay::SaveNewReplay(RaceNumbered(13), later);
  EXPECT_EQ(replay::ListReplays().front(), next);
  EXPECT_EQ(TempFilesIn(replay::ReplayFolder()), 0);
}

TEST_F(ReplayStoreTest, TheOldestOfOneSecondGoFirst) {
  const uint32_t count = static_cast<uint32_t>(replay::KEEP_NEWEST) + 2;
  for (uint32_t n = 1; n <= count; ++n) ASSERT_FALSE(replay::SaveNewReplay(RaceNumbered(n), MOMENT).empty());
  const std::vector<std::string> listed = replay::ListReplays();
  ASSERT_EQ(listed.size(), replay::KEEP_NEWEST);
  EXPECT_EQ(NumberOf(listed.front()), count);
  EXPECT_EQ(NumberOf(listed.back()), 3u);
  EXPECT_FALSE(fs::exists(fs::path(replay::ReplayFolder()) / FIRST_NAME));
}

TEST_F(ReplayStoreTest, GamesSavingInTheSameSecondNeverTakeOneAnothersFile) {
  // Processes that start saving together, each its own races under one moment.
  constexpr int GAMES = 6;
  constexpr uint32_t RACES = 8;
  static_assert(GAMES * RACES <= replay::KEEP_NEWEST);
  GamesAtOnce(GAMES, [](int g) {
    int failed = 0;
    for (uint32_t r = 0; r < RACES; ++r) failed += replay::SaveNewReplay(RaceNumbered(g * RACES + r), MOMENT).empty();
    return failed;
  });
  std::set<uint32_t> kept;
  for (const std::string& path : replay::ListReplays()) kept.insert(NumberOf(path));
  EXPECT_EQ(kept.size(), static_cast<size_t>(GAMES * RACES));
  EXPECT_EQ(TempFilesIn(replay::ReplayFolder()), 0);
}

TEST_F(ReplayStoreTest, AnyNameInTheFolderIsSortedOrLeftAlone) {
  // Names a player, another program or a damaged disk may leave there.
  const char* const names[] = {
      "20261222-103015-T1-L3-.zrp",  "20261222-103015-T1-L-.zrp",    "20261222-103015-T1-L3--.zrp",
      "20261222-103015-T1-L3-+5.zrp", "20261222-103015-T1-L3- 5.zrp", "20261222-103015-T1-L3-0.zrp",
      "20261222-103015-T1-L3-77.zrp", "20261222-103015-T1-L3-9999999999.zrp", "-L3-.zrp",
      "-L.zrp",  "-.zrp",  "L3-7.zrp",  "-L-L-.zrp",  "x.zrp",  "\xff\xfe-L3-2.zrp",  ".hidden-L3-.zrp",
  };
  fs::create_directories(replay::ReplayFolder());
  for (const char* name : names) {
    ASSERT_EQ(platform::ReplaceFileAtomically((fs::path(replay::ReplayFolder()) / name).string(), {1, 2}), 0)
        << name;
  }
  const std::vector<std::string> listed = replay::ListReplays();
  EXPECT_EQ(listed.size(), std::size(names) - 1);  // the hidden one is not a replay's name
  // Saving and pruning among them: the new one comes after every copy of its moment.
  const std::string saved = replay::SaveNewReplay(RaceNumbered(1), MOMENT);
  EXPECT_EQ(NameOf(saved), "20261222-103015-T1-L3-78.zrp");
  replay::PruneReplays();
  EXPECT_EQ(replay::ListReplays().size(), std::size(names));
}

// The three-lap table of ten entries "E0".."E9"; entry i has 50 + i seconds.
void PutTenEntries() {
  hiscore::HiscoreTable table;
  for (int i = 0; i < 10; ++i) table.push_back({"E" + std::to_string(i), 50.0 + i});
  ASSERT_EQ(platform::ReplaceFileAtomically(hiscore::HiscoreFileNameFor(3), hiscore::EncodeHiscoreTable(table)), 0);
}

replay::IndexLine LineOfEntry(int i, const std::string& file) {
  return {3, static_cast<uint32_t>(5000 + 100 * i), "E" + std::to_string(i), file};
}

TEST_F(ReplayStoreTest, GamesEnteringNamesAtOnceKeepEveryLinkAndItsReplay) {
  // Each game saves its races and links each to an entry still in the
  // table, as a name entered after a race does; together they save more
  // races than the folder keeps, so only the links keep the oldest.
  constexpr int GAMES = 10;
  constexpr uint32_t RACES = 8;
  static_assert(GAMES * RACES > replay::KEEP_NEWEST);
  PutTenEntries();
  GamesAtOnce(GAMES, [](int g) {
    int failed = 0;
    for (uint32_t r = 0; r < RACES; ++r) {
      const std::string path = replay::SaveNewReplay(RaceNumbered(g * RACES + r), MOMENT);
      failed += path.empty();
      replay::AddToIndex(LineOfEntry(static_cast<int>(r), NameOf(path)));
    }
    return failed;
  });
  replay::PruneReplays();
  const std::vector<replay::IndexLine> index = replay::ReadIndex();
  EXPECT_EQ(index.size(), static_cast<size_t>(GAMES * RACES));
  std::set<uint32_t> linked;
  for (const replay::IndexLine& line : index) {
    const fs::path file = fs::path(replay::ReplayFolder()) / line.file;
    if (fs::exists(file)) linked.insert(NumberOf(file.string()));
  }
  EXPECT_EQ(linked.size(), static_cast<size_t>(GAMES * RACES));
  EXPECT_EQ(replay::ListReplays().size(), static_cast<size_t>(GAMES * RACES));
  EXPECT_EQ(Machine().ConsoleCapture(), "");
}

TEST_F(ReplayStoreTest, AnIndexThatCannotBeReadKeepsEveryReplayWithOneWarning) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a file too big to be an index",
       [](const std::string& path) {
         std::vector<uint8_t> big(2u << 20, '#');
         ASSERT_EQ(platform::ReplaceFileAtomically(path, big), 0);
       }},
      {"a file without read permission",
       [](const std::string& path) {
         ASSERT_EQ(platform::ReplaceFileAtomically(path, {'#', '\n'}), 0);
         fs::permissions(path, fs::perms::none);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Boot(platform::MachineConfig{});
    PutTenEntries();
    const uint32_t count = static_cast<uint32_t>(replay::KEEP_NEWEST) + 2;
    for (uint32_t n = 1; n < count; ++n) ASSERT_FALSE(replay::SaveNewReplay(RaceNumbered(n), MOMENT).empty());
    ASSERT_EQ(replay::ListReplays().size(), replay::KEEP_NEWEST);
    // The oldest kept is an entry's.
    const std::string oldest = NameOf(replay::ListReplays().back());
    replay::AddToIndex(LineOfEntry(0, oldest));
    ASSERT_EQ(replay::ReadIndex().size(), 1u);
    fs::remove(replay::INDEX_FILE);
    c.make(replay::INDEX_FILE);
    if (std::string(c.what).find("permission") != std::string::npos && ReadFileText(replay::INDEX_FILE) == "#\n") {
      fs::permissions(replay::INDEX_FILE, fs::perms::owner_all);
      continue;  // root reads it all the same
    }
    Boot(platform::MachineConfig{});
    ASSERT_FALSE(replay::SaveNewReplay(RaceNumbered(count), MOMENT).empty());
    EXPECT_EQ(replay::ListReplays().size(), replay::KEEP_NEWEST + 1);
    EXPECT_TRUE(fs::exists(fs::path(replay::ReplayFolder()) / oldest));
    const std::string console = Machine().ConsoleCapture();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_NE(console.find("zelk: hiscore-replays.txt cannot be read ("), std::string::npos) << console;
    EXPECT_NE(console.find("): no old replay is removed"), std::string::npos) << console;
    // What is in its place is left as it was.
    EXPECT_TRUE(fs::exists(fs::symlink_status(replay::INDEX_FILE)));
    fs::permissions(replay::INDEX_FILE, fs::perms::owner_all);
  }
}

TEST_F(ReplayStoreTest, WritesKilledBeforeTheirEndLeaveNothingPastTheNextSave) {
  const fs::path folder = replay::ReplayFolder();
  fs::create_directories(folder);
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  struct Left {
    const char* name;
    bool old;
    bool removed;
  };
  const Left left[] = {
      {"20261222-103015-T1-L3.zrp.tmp.AbC123", true, true},
      {"20261222-103015-T1-L3-2.zrp.tmp.zzzzzz", true, true},
      {"20261222-103016-T1-L3.zrp.tmp.Q1w2E3", false, false},  // another game writing it now
      {"notes.txt.tmp.AbC123", true, false},                     // not a replay's
      {"20261222-103015-T1-L3.zrp.tmp.AbC", true, false},        // not a temporary file's name
  };
  for (const Left& l : left) {
    ASSERT_EQ(platform::ReplaceFileAtomically((folder / l.name).string(), {1}), 0) << l.name;
    if (l.old) fs::last_write_time(folder / l.name, old);
  }
  fs::create_directory(folder / "20261222-103017-T1-L3.zrp.tmp.folder");
  fs::last_write_time(folder / "20261222-103017-T1-L3.zrp.tmp.folder", old);
  fs::create_symlink("../elsewhere", folder / "20261222-103018-T1-L3.zrp.tmp.linked");
  ASSERT_FALSE(replay::SaveNewReplay(RaceNumbered(1), MOMENT).empty());
  for (const Left& l : left) EXPECT_EQ(fs::exists(folder / l.name), !l.removed) << l.name;
  EXPECT_TRUE(fs::is_directory(folder / "20261222-103017-T1-L3.zrp.tmp.folder"));
  EXPECT_TRUE(fs::is_symlink(folder / "20261222-103018-T1-L3.zrp.tmp.linked"));
}

TEST(CreateFileAtomicallyTest, ANameTakenIsLeftAsItIs) {
  TempDir dir;
  const std::vector<uint8_t> first = {1, 2, 3}, second = {4, 5};
  ASSERT_EQ(platform::CreateFileAtomically("a.bin", first), 0);
  EXPECT_EQ(platform::CreateFileAtomically("a.bin", second), EEXIST);
  fs::create_symlink("nowhere", "link.bin");
  EXPECT_EQ(platform::CreateFileAtomically("link.bin", second), EEXIST);
  EXPECT_FALSE(fs::exists("nowhere"));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(platform::ReadFileBytes("a.bin", 16, bytes), 0);
  EXPECT_EQ(bytes, first);
  EXPECT_EQ(TempFilesIn(dir.Path()), 0);
}

}  // namespace
}  // namespace zelk::testing
