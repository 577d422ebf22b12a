/*
 * Checks the hiscore table on disk: its exact bytes, how times are ranked, and what happens with
 * odd files, links, permissions and failing writes. The usual course is to bind a file name, let
 * the code under test make or change the table, and read the file back with the test helpers. The
 * bound name, the lap setting, the working arrays and the write hook are process-wide, so SetUp
 * resets the first two and a test that sets a hook clears it again. Errors arrive as a ProgramExit
 * that carries the errno, with a message on the console.
 */
#include "hiscore/hiscore_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "headless_fixture.h"
#include "hiscore_test_support.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"

namespace zelk::hiscore {
namespace {

using testing::FileBytes;
using testing::NumberedTable;
using testing::ReadTableFile;
using testing::WriteBytes;
using testing::WriteTable;

// Default times in seconds for three laps, fastest first. Longer races are checked as multiples:
// for nine laps the tenth is 36.5 * 3 = 109.5. Halves are exact in binary, so the tests can
// compare with EXPECT_EQ.
const std::vector<double> DEFAULT_3 = {30.0, 31.0, 31.5, 32.0, 33.0, 33.5, 34.0, 34.5, 35.0, 36.5};

class HiscoreFileTest : public zelk::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    core::gameSettings = core::GameSettings{};
    BindHiscoreFile("hiscore1.dat");
  }
  // Runs `action`, which must end the program; returns its exit code.
  template <typename F>
  int ExitCodeOf(F action) {
    try {
      action();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    // Reached when `action` returned normally. The failure is recorded without stopping the test,
    // and -1 equals no errno value, so the caller's comparison fails too.
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
  zelk::testing::TempDir dir_;
};

TEST_F(HiscoreFileTest, FreshThreeLapFileByteForByte) {
  EXPECT_FALSE(HiscoreFileExists());
  EnsureHiscoreFile();
  ASSERT_TRUE(HiscoreFileExists());
  const std::vector<uint8_t> bytes = FileBytes("hiscore1.dat");
  // Ten records of 262 bytes: a length byte, 255 bytes of name and six bytes of time.
  ASSERT_EQ(bytes.size(), 2620u);
  // The last byte of each time, for 30.0 .. 36.5; the other five are
  // 85/86 00 00 00 00.
  const uint8_t timeTop[10] = {0x70, 0x78, 0x7C, 0x00, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x12};
  const char* const names[10] = {
      "THE RED ROCKET", "MISS SKID MARK", "GRAVEL-PIT GUSTAV", "CAPTAIN HANDBRAKE", "TURBO TORSTEN",
      "SLIDING SIV",    "DOCTOR DONUT",   "YELLOW THUNDER",    "LATE BRAKER LASSE", "SUNDAY DRIVER"};
  for (int k = 0; k < 10; ++k) {
    // Starting from zeros also demands that the unused name bytes are zero. For k = 3 the record
    // begins at byte 786 with 17, the length of CAPTAIN HANDBRAKE.
    std::vector<uint8_t> expected(262, 0);
    const std::string name = names[k];
    expected[0] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), expected.begin() + 1);
    // The first byte carries the exponent, the last the top of the mantissa. For these values the
    // time is 2^(first - 129) * (1 + last / 128): 0x85 and 0x70 give 16 * 1.875 = 30.0, 0x86 and
    // 0x12 give 32 * 1.140625 = 36.5. The exponent steps up at k = 3, where the time reaches 32.0.
    const uint8_t time[6] = {static_cast<uint8_t>(k < 3 ? 0x85 : 0x86), 0, 0, 0, 0, timeTop[k]};
    std::copy(time, time + 6, expected.begin() + 256);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + k * 262, bytes.begin() + (k + 1) * 262), expected) << k;
    // Our names fit the screen and the font: capitals, digits, a few signs.
    EXPECT_LE(name.size(), 29u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!?-'"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists("hiscore1.dat.tmp"));
}

TEST_F(HiscoreFileTest, DefaultTablesScaleWithTheLaps) {
  for (int laps : {6, 9}) {
    core::gameSettings.laps = static_cast<int16_t>(laps);
    BindHiscoreFile(HiscoreFileNameFor(laps));
    EnsureHiscoreFile();
    ASSERT_EQ(ReadHiscores(), 10);
    for (int i = 1; i <= 10; ++i)
      EXPECT_EQ(hiscoreTimes[i], DEFAULT_3[i - 1] * (laps / 3)) << laps << " " << i;
  }
  EXPECT_EQ(HiscoreFileNameFor(3), "hiscore1.dat");
  EXPECT_EQ(HiscoreFileNameFor(6), "hiscore2.dat");
  EXPECT_EQ(HiscoreFileNameFor(9), "hiscore3.dat");
  EXPECT_TRUE(std::filesystem::exists("hiscore2.dat"));
  EXPECT_TRUE(std::filesystem::exists("hiscore3.dat"));
  // SetUp bound this name, but binding alone makes no file.
  EXPECT_FALSE(std::filesystem::exists("hiscore1.dat"));
}

TEST_F(HiscoreFileTest, AnExistingFileIsNeverReplacedByTheDefaults) {
  // An empty file counts as existing too: presence decides whether defaults are made, not valid
  // content.
  for (const std::vector<uint8_t>& held : {std::vector<uint8_t>{}, std::vector<uint8_t>{'x', 'y', 'z'}}) {
    WriteBytes("hiscore1.dat", held);
    EnsureHiscoreFile();
    EXPECT_EQ(FileBytes("hiscore1.dat"), held);
  }
}

TEST_F(HiscoreFileTest, EqualTimeRanksBelowAndTheTenthDropsOut) {
  EnsureHiscoreFile();
  int n = ReadHiscores();
  ASSERT_EQ(n, 10);
  EXPECT_FALSE(Qualifies(36.5, n));  // equal to the tenth: no place
  EXPECT_TRUE(Qualifies(36.49, n));
  ASSERT_TRUE(Qualifies(31.0, n));
  const std::string second = hiscoreNames[2];
  // 31.0 ties with the second default. The newcomer goes below it to third, the rest move down
  // one, and the old ninth, 35.0, becomes the tenth.
  ReplaceTenthHiscore("NEW DRIVER", 31.0);
  SortHiscoreFile();

  const HiscoreTable table = ReadTableFile("hiscore1.dat");
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[1].name, second);
  EXPECT_EQ(table[1].seconds, 31.0);
  EXPECT_EQ(table[2].name, "NEW DRIVER");
  EXPECT_EQ(table[2].seconds, 31.0);
  EXPECT_EQ(table[3].seconds, 31.5);
  EXPECT_EQ(table[9].seconds, 35.0);  // 36.5 has left the table
  // The working arrays hold the sorted table.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(hiscoreTimes[i], table[i - 1].seconds);
}

TEST_F(HiscoreFileTest, SortPutsAnyOrderRightAndKeepsEqualTimesInTheirOrder) {
  // Ties show whether the sort is stable: 31 belongs to P4 and P7, 35 to P2 and P5, 40 to P1, P3
  // and P10, and each group must come out in that order.
  HiscoreTable shuffled = NumberedTable({40, 35, 40, 31, 35, 50, 31, 20, 45, 40});
  WriteTable("hiscore1.dat", shuffled);
  SortHiscoreFile();
  const HiscoreTable table = ReadTableFile("hiscore1.dat");
  std::vector<std::string> names;
  for (const auto& e : table) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"P8", "P4", "P7", "P2", "P5", "P1", "P3", "P10", "P9", "P6"}));
}

// Files the game never writes: read at most ten entries, ignore a partial
// record, and let any time into the empty places of a short table.
TEST_F(HiscoreFileTest, FilesOfOtherLengthsNeverCrash) {
  const std::vector<uint8_t> twelve =
      EncodeHiscoreTable(NumberedTable({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  std::vector<uint8_t> threeAndAPart = EncodeHiscoreTable(NumberedTable({50, 40, 60}));
  // 886 bytes in all: three records of 262 and 100 bytes that make no fourth.
  threeAndAPart.resize(threeAndAPart.size() + 100, 0xEE);
  std::vector<uint8_t> garbage(5000);
  // A fixed seed gives the same garbage on every run. 5000 bytes hold 19 whole records, of which
  // ten are read.
  std::mt19937 random(7);
  for (auto& b : garbage) b = static_cast<uint8_t>(random());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int entries;
  } cases[] = {
      {"empty", {}, 0},
      {"one byte short of an entry", std::vector<uint8_t>(261, 0x41), 0},
      {"three and a partial record", threeAndAPart, 3},
      {"twelve entries", twelve, 10},
      {"garbage", garbage, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("hiscore1.dat", c.bytes);
    const int n = ReadHiscores();
    ASSERT_EQ(n, c.entries);
    // Places past the last entry must be blank: the sort in the first case leaves NEWCOMER in
    // place 1, and the next case, which reads no entries, may not show it.
    for (int i = n + 1; i <= 10; ++i) EXPECT_TRUE(hiscoreNames[i].empty());
    if (n < 10) {
      EXPECT_TRUE(Qualifies(1e9, n));
    }
    ReplaceTenthHiscore("NEWCOMER", 45.0);
    SortHiscoreFile();
    const HiscoreTable table = ReadTableFile("hiscore1.dat");
    // A short table grows by one, so three entries become four; a full one stays at ten, and the
    // twelve-entry file is cut down to ten.
    ASSERT_EQ(table.size(), static_cast<size_t>(std::min(n + 1, 10)));
    EXPECT_EQ(FileBytes("hiscore1.dat").size(), table.size() * 262);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LE(table[i - 1].seconds, table[i].seconds);
  }
}

TEST_F(HiscoreFileTest, ATableThatCannotBeReadAfterARaceIsSkipped) {
  // A folder that takes the file's place during a run (start-up refuses
  // one) is no table: it cannot be read, no time qualifies, so the race
  // results try no entry.
  std::filesystem::create_directory("hiscore1.dat");
  EXPECT_FALSE(HiscoreFileExists());
  // -1 marks an unreadable table, unlike 0 for an empty one, where any time qualifies.
  EXPECT_EQ(ReadHiscores(), -1);
  EXPECT_FALSE(Qualifies(0.01, -1));
  EXPECT_TRUE(std::filesystem::is_directory("hiscore1.dat"));
}

TEST_F(HiscoreFileTest, AFailedEntryIsReportedAndLeavesTheOldTable) {
  EnsureHiscoreFile();
  const std::vector<uint8_t> before = FileBytes("hiscore1.dat");
  ReadHiscores();
  platform::SetWriteStepHook([](platform::WriteStep step) { return step == platform::WriteStep::WriteRest ? ENOSPC : 0; });
  EXPECT_EQ(ExitCodeOf([] { ReplaceTenthHiscore("NO ROOM", 1.0); }), ENOSPC);
  platform::SetWriteStepHook(nullptr);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 28: hiscore1.dat: No space left on device\n");
  EXPECT_EQ(FileBytes("hiscore1.dat"), before);
  EXPECT_EQ(zelk::testing::TempFilesIn("."), 0);

  // A table made read-only by its owner is not replaced: a write error.
  Boot({});
  std::filesystem::permissions("hiscore1.dat", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  ReadHiscores();
  // Renaming over a file needs write permission on the folder only, so the file's own mode has to
  // be looked at for this to fail.
  EXPECT_EQ(ExitCodeOf([] { ReplaceTenthHiscore("READ ONLY", 1.0); }), EACCES);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 13: hiscore1.dat: Permission denied\n");
  EXPECT_EQ(FileBytes("hiscore1.dat"), before);
  EXPECT_EQ(std::filesystem::status("hiscore1.dat").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);

  // A folder where the table should be, read after the race.
  Boot({});
  std::filesystem::remove("hiscore1.dat");
  std::filesystem::create_directory("hiscore1.dat");
  EXPECT_EQ(ExitCodeOf([] { ReplaceTenthHiscore("LOST", 1.0); }), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("hiscore1.dat"));
}

TEST_F(HiscoreFileTest, ANewTableHasTheModeOfAFileMadeWith0644AndStaysReadable) {
  struct Case {
    mode_t mask, mode;
  };
  // The mode is 0644 without the bits of the mask, but the owner keeps read and write even when
  // the mask takes them out: 0644 & ~077 is 0600, while 0777 would leave 0 and the table still
  // gets 0600. Otherwise the game could not read its own table back.
  for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{0777, 0600}}) {
    std::filesystem::remove("hiscore1.dat");
    // The mask belongs to the whole process, so it is restored at once, before a failed check can
    // leave the test.
    const mode_t before = ::umask(c.mask);
    EnsureHiscoreFile();
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat("hiscore1.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.mask;
    EXPECT_EQ(ReadHiscores(), 10);
  }
}

TEST_F(HiscoreFileTest, ATableThatIsALinkIsWrittenWhereItPoints) {
  std::filesystem::create_directory("elsewhere");
  BindHiscoreFile("hiscore1.dat");
  std::filesystem::create_symlink("elsewhere/mine.dat", "hiscore1.dat");
  EnsureHiscoreFile();  // a link to nothing: the table is made where it points
  ASSERT_TRUE(std::filesystem::is_symlink("hiscore1.dat"));
  ASSERT_EQ(FileBytes("elsewhere/mine.dat").size(), 2620u);
  // 0600 differs from the 0644 a new table gets under a common mask, so finding it afterwards
  // shows that the mode came from the old file.
  std::filesystem::permissions("elsewhere/mine.dat",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ReadHiscores();
  // No sort follows, yet the entry is expected first: ReplaceTenthHiscore itself puts the time in
  // its rank.
  ReplaceTenthHiscore("LINKED", 1.0);
  // A rename onto the link's own name would have put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink("hiscore1.dat"));
  const HiscoreTable table = ReadTableFile("elsewhere/mine.dat");
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[0].name, "LINKED");
  // The new file keeps the permissions the old one had.
  EXPECT_EQ(std::filesystem::status("elsewhere/mine.dat").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(zelk::testing::TempFilesIn("."), 0);
  EXPECT_EQ(zelk::testing::TempFilesIn("elsewhere"), 0);
}

TEST_F(HiscoreFileTest, IoErrorsEndTheProgramWithTheSystemsCode) {
  // Sorting a table that cannot be read.
  std::filesystem::create_directory("hiscore1.dat");
  EXPECT_EQ(ExitCodeOf([] { SortHiscoreFile(); }), EISDIR);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 21: hiscore1.dat: Is a directory\n");

  // A file that is there but cannot be opened is reported, not replaced.
  Boot({});
  WriteBytes("notafolder", {1, 2, 3});
  // The path runs through a plain file, so the lookup fails with ENOTDIR rather than ENOENT, and
  // only a missing file may lead to a new table.
  BindHiscoreFile("notafolder/hiscore2.dat");
  EXPECT_EQ(ExitCodeOf([] { EnsureHiscoreFile(); }), ENOTDIR);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 20: notafolder/hiscore2.dat: Not a directory\n");

  // Creating a table on a full disk.
  Boot({});
  BindHiscoreFile("hiscore2.dat");
  core::gameSettings.laps = 6;
  platform::SetWriteStepHook([](platform::WriteStep step) { return step == platform::WriteStep::SyncTemp ? ENOSPC : 0; });
  EXPECT_EQ(ExitCodeOf([] { EnsureHiscoreFile(); }), ENOSPC);
  platform::SetWriteStepHook(nullptr);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 28: hiscore2.dat: No space left on device\n");
  EXPECT_FALSE(std::filesystem::exists("hiscore2.dat"));
  EXPECT_EQ(zelk::testing::TempFilesIn("."), 0);
}

TEST_F(HiscoreFileTest, PermissionDeniedIsReportedByName) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  std::filesystem::create_directory("locked");
  // Read and search without write: the lookup finds no table, and the failure comes only when one
  // is to be made. Without search permission the lookup itself would be refused.
  std::filesystem::permissions("locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  BindHiscoreFile("locked/hiscore2.dat");
  EXPECT_EQ(ExitCodeOf([] { EnsureHiscoreFile(); }), EACCES);
  EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 13: locked/hiscore2.dat: Permission denied\n");
}

}  // namespace
}  // namespace zelk::hiscore
