// The replays folder: every race saved keeps a file of its own, even when
// many are saved in the same second, by this game or by others at once;
// the folder lists them newest first, and the oldest go when more than the
// folder keeps are there.
#include "replay/replay_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "hiscore/hiscore_io.h"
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
  EXPECT_EQ(hiscore::ReadFileBytes(path, replay::MAX_REPLAY_BYTES, bytes), 0) << path;
  const replay::Decoded d = replay::DecodeReplay(bytes.data(), bytes.size());
  EXPECT_EQ(d.problem, replay::ReplayProblem::None) << path;
  return d.replay.cars[1].finishTime - 5000;
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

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
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> games;
  for (int g = 0; g < GAMES; ++g) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);
      int failed = 0;
      for (uint32_t r = 0; r < RACES; ++r)
        failed += replay::SaveNewReplay(RaceNumbered(g * RACES + r), MOMENT).empty();
      _exit(failed);
    }
    games.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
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
    ASSERT_EQ(hiscore::ReplaceFileAtomically((fs::path(replay::ReplayFolder()) / name).string(), {1, 2}), 0)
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

TEST(CreateFileAtomicallyTest, ANameTakenIsLeftAsItIs) {
  TempDir dir;
  const std::vector<uint8_t> first = {1, 2, 3}, second = {4, 5};
  ASSERT_EQ(hiscore::CreateFileAtomically("a.bin", first), 0);
  EXPECT_EQ(hiscore::CreateFileAtomically("a.bin", second), EEXIST);
  fs::create_symlink("nowhere", "link.bin");
  EXPECT_EQ(hiscore::CreateFileAtomically("link.bin", second), EEXIST);
  EXPECT_FALSE(fs::exists("nowhere"));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(hiscore::ReadFileBytes("a.bin", 16, bytes), 0);
  EXPECT_EQ(bytes, first);
  EXPECT_EQ(TempFilesIn(dir.Path()), 0);
}

}  // namespace
}  // namespace zelk::testing
