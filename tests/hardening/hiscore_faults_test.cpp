// The hiscore files in a folder that cannot be written, on a full disk, with
// a folder or a link where a file should be: whole runs of the game, each
// ending as the game should (the run-time error report with the system's
// error code as the status, the machine given back before the report) with
// the table on disk as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sstream>

#include <cerrno>
#include <string>

#include "fault_support.h"
#include "race/results_file.h"

namespace zelk::testing {
namespace {

// Three ways through the game that write a table, and what each should
// leave when the writing fails with `error`.
struct Way {
  const char* what;
  bool tableBefore;  // a slow three-lap table is there at the start
  bool autopilot;
  Steps (*steps)();
  const char* failingFile;  // the file the report names
  bool makesFailingFile;    // the way makes it (else it rewrites it)
};

Steps JustQuit() { return {QuitAtTitle(TITLE_UP)}; }
Steps EnterATime() { return EnterTimeAndQuit("NO ROOM"); }

const Way WAYS[] = {
    {"start-up makes the three-lap table", false, false, &JustQuit, "hiscore1.dat", true},
    {"the options make the six-lap table", true, false, &ChooseSixLapsAndQuit, "hiscore2.dat", true},
    {"a time entered after a race", true, true, &EnterATime, "hiscore1.dat", false},
};

// What a run in a child can send back.
struct ChildPlayed {
  int code = -1;
  bool allSteps = false;
  bool givenBack = false;
  bool backBeforeReport = false;
  char console[8192] = {};
  char warnings[1024] = {};
  char screens[200] = {};
};

// The child could not give up the superuser's rights.
constexpr int NO_NOBODY = -2;

ChildPlayed ToChild(const Played& p) {
  ChildPlayed c;
  c.code = p.code;
  c.allSteps = p.allSteps;
  c.givenBack = p.givenBack;
  c.backBeforeReport = p.backBeforeReport;
  CopyText(c.console, p.console);
  CopyText(c.warnings, p.warnings);
  CopyText(c.screens, p.screens);
  return c;
}

std::string WithoutReplayLines(const std::string& console) {
  std::istringstream lines(console);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.rfind("zelk: cannot", 0) == 0 && line.find("replay") != std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

class HiscoreFaultTest : public GameFolderTest {
 protected:
  void TearDown() override { platform::SetWriteStepHook(nullptr); }

  // Puts the way's starting tables into `folder`.
  static void Prepare(const Way& way, const fs::path& folder) {
    if (way.tableBefore) PutBytes(folder / "hiscore1.dat", TableFrom(500.0));
  }

  // The run ended as it should for `error`, and `folder` holds what it held.
  static void ExpectEnding(const Way& way, int error, const ChildPlayed& p, const fs::path& folder) {
    SCOPED_TRACE(way.what);
    EXPECT_TRUE(p.givenBack);
    EXPECT_TRUE(p.backBeforeReport) << "the report came before the machine was given back";
    EXPECT_EQ(p.code, error) << "screens: " << p.screens;
    // A disk that refuses the table refuses the race's replay as well; that
    // is told in a line of its own before the report.
    EXPECT_EQ(WithoutReplayLines(p.console), Report(error, way.failingFile));
    if (way.makesFailingFile) {
      EXPECT_FALSE(fs::exists(folder / way.failingFile));
    }
    if (way.tableBefore) {
      EXPECT_EQ(Bytes(folder / "hiscore1.dat"), TableFrom(500.0));
    }
    EXPECT_EQ(TempFilesIn(folder), 0);
  }
};

TEST_F(HiscoreFaultTest, AFolderWithoutWritePermission) {
  for (const Way& way : WAYS) {
    Prepare(way, dir_.Path());
    fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The superuser writes anywhere: the game runs as nobody for this.
    const ChildPlayed p = InChild<ChildPlayed>([&] {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return ChildPlayed{NO_NOBODY};
      return ToChild(Play(way.steps(), way.autopilot));
    });
    fs::permissions(dir_.Path(), fs::perms::owner_all);
    if (p.code == NO_NOBODY) GTEST_SKIP() << "the superuser cannot become nobody here";
    ExpectEnding(way, EACCES, p, dir_.Path());
    fs::remove(At("hiscore1.dat"));
  }
}

TEST_F(HiscoreFaultTest, AReadOnlyFileSystem) {
  for (const Way& way : WAYS) {
    SmallDisk disk(At("disk"), "size=1m");
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    CopyDataInto(At("disk"));
    Prepare(way, At("disk"));
    ASSERT_TRUE(disk.MakeReadOnly());
    InFolder in(At("disk"));
    ExpectEnding(way, EROFS, ToChild(Play(way.steps(), way.autopilot)), At("disk"));
  }
}

TEST_F(HiscoreFaultTest, AFullDisk) {
  for (const Way& way : WAYS) {
    SmallDisk disk(At("disk"), "size=1m");
    if (disk.Mounted()) {
      CopyDataInto(At("disk"));
      Prepare(way, At("disk"));
      disk.Fill();
    } else {
      // Without a disk of our own to fill, the write fails as a full one would.
      fs::create_directories(At("disk"));
      CopyDataInto(At("disk"));
      Prepare(way, At("disk"));
      platform::SetWriteStepHook(
          [](platform::WriteStep s) { return s == platform::WriteStep::WriteRest ? ENOSPC : 0; });
    }
    InFolder in(At("disk"));
    ExpectEnding(way, ENOSPC, ToChild(Play(way.steps(), way.autopilot)), At("disk"));
    platform::SetWriteStepHook(nullptr);
  }
}

// The results file of --results refuses the race's line (it has reached
// the largest file the system allows it, as a full disk would): the name is
// entered and kept, then the run ends with status 1 and says why.
TEST_F(HiscoreFaultTest, AResultsFileThatFailsAfterARaceKeepsTheNameEntered) {
  constexpr size_t LIMIT = 64 * 1024;
  PutBytes(At("hiscore1.dat"), TableFrom(500.0));
  PutBytes(At("results.jsonl"), std::vector<uint8_t>(LIMIT, '\n'));
  const ChildPlayed p = InChild<ChildPlayed>([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {LIMIT, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return ChildPlayed{};
    std::string reason;
    if (!race::OpenResultsFile("results.jsonl", reason)) return ChildPlayed{};
    const ChildPlayed played = ToChild(Play(EnterTimeAndQuit("NO ROOM"), true));
    race::CloseResultsFile();
    return played;
  });
  EXPECT_EQ(p.code, 1) << "screens: " << p.screens;
  EXPECT_EQ(std::string(p.warnings), "zelk: cannot write the results file 'results.jsonl': File too large\n");
  EXPECT_TRUE(p.givenBack);
  const std::string screens = p.screens;
  EXPECT_NE(screens.find("name entry, hiscores"), std::string::npos) << screens;
  EXPECT_TRUE(TableHolds(Bytes(At("hiscore1.dat")), "NO ROOM"));
  EXPECT_EQ(fs::file_size(At("results.jsonl")), LIMIT);
}

// A folder opens, but is no table: the hiscore screen reports it, a race
// after which it cannot be read skips the entry.
// A folder in the place of the table is refused at start-up, before the
// title shows, with the report of its error.
TEST_F(HiscoreFaultTest, AFolderInThePlaceOfTheTable) {
  fs::create_directory(At("hiscore1.dat"));
  const Played p = Play(ShowTableAndQuit(), false);
  EXPECT_EQ(p.code, EISDIR);
  EXPECT_EQ(p.console, Report(EISDIR, "hiscore1.dat"));
  EXPECT_EQ(p.screens, "") << "nothing was shown";
  EXPECT_TRUE(p.givenBack);
  EXPECT_TRUE(p.backBeforeReport);
  EXPECT_TRUE(fs::is_directory(At("hiscore1.dat")));
  EXPECT_EQ(TempFilesIn(dir_.Path()), 0);
}

// What lies beside the table under temporary names is not in the way of a
// new table: a folder under the name rewrites once used stays as it is, a
// link under a temporary name is neither followed nor removed, and a
// temporary file a killed rewrite left is cleared away.
TEST_F(HiscoreFaultTest, ThingsUnderTemporaryNamesAreNotInTheWay) {
  fs::create_directory(At("hiscore1.dat.tmp"));
  PutBytes(At("victim"), {1, 2, 3});
  fs::create_symlink(At("victim"), At("hiscore1.dat.tmp.linked"));
  PutBytes(At("hiscore1.dat.tmp.KILLED"), {9});
  const Played p = Play(JustQuit(), false);
  EXPECT_EQ(p.code, 0) << p.console;
  EXPECT_EQ(Bytes(At("hiscore1.dat")).size(), 2620u);
  EXPECT_TRUE(fs::is_directory(At("hiscore1.dat.tmp")));
  EXPECT_TRUE(fs::is_symlink(At("hiscore1.dat.tmp.linked")));
  EXPECT_EQ(Bytes(At("victim")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(At("hiscore1.dat.tmp.KILLED")));
}

}  // namespace
}  // namespace zelk::testing
