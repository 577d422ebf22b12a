// The game killed (SIGKILL, no chance to tidy up) at every step of every
// rewrite of a hiscore file that a real run makes: the start-up's new table,
// the options' new six-lap table, a time entered after a race. Each table
// on disk is afterwards the old one or the new one, whole and in order, and
// the next run of the game starts and shows it as if nothing had happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "core/settings.h"
#include "fault_support.h"

namespace zelk::testing {
namespace {

using platform::WriteStep;

int g_rewrites = 0;      // rewrites begun in this run
int g_killRewrite = -1;  // the rewrite and step at which the run is killed
int g_killStep = -1;

int KillAtStep(WriteStep step) {
  if (step == WriteStep::CreateTemp) ++g_rewrites;
  if (g_rewrites - 1 == g_killRewrite && static_cast<int>(step) == g_killStep) ::raise(SIGKILL);
  return 0;
}

struct Scenario {
  const char* what;
  void (*prepare)(const fs::path& folder);
  Steps (*steps)();
  bool autopilot;
};

const char* const TABLES[] = {"hiscore1.dat", "hiscore2.dat"};

void NoTable(const fs::path& folder) {
  fs::remove(folder / "hiscore1.dat");
  fs::remove(folder / "hiscore2.dat");
}
void SlowTable(const fs::path& folder) {
  NoTable(folder);
  PutBytes(folder / "hiscore1.dat", TableFrom(500.0));
}
Steps JustQuit() { return {QuitAtTitle(TITLE_UP)}; }
Steps EnterATime() { return EnterTimeAndQuit("KILLED"); }

const Scenario SCENARIOS[] = {
    {"start-up makes the three-lap table", &NoTable, &JustQuit, false},
    {"the options make the six-lap table", &SlowTable, &ChooseSixLapsAndQuit, false},
    {"a time entered after a race", &SlowTable, &EnterATime, true},
};

using Tables = std::map<std::string, std::vector<uint8_t>>;  // missing: no entry

Tables TablesIn(const fs::path& folder) {
  Tables tables;
  for (const char* name : TABLES) {
    if (fs::exists(folder / name)) tables[name] = Bytes(folder / name);
  }
  return tables;
}

// Runs the scenario in a child; the status of the child as waitpid gives it.
int RunKilled(const Scenario& s, int rewrite, int step) {
  const pid_t child = ::fork();
  if (child == 0) {
    g_rewrites = 0;
    g_killRewrite = rewrite;
    g_killStep = step;
    platform::SetWriteStepHook(&KillAtStep);
    const Played p = Play(s.steps(), s.autopilot);
    ::_exit(p.code == 0 && p.allSteps ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

class HiscoreKillTest : public GameFolderTest {};

TEST_F(HiscoreKillTest, EveryStepOfEveryRewriteOfARealRun) {
  int kills = 0;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.what);
    // Unkilled first: how many rewrites the run makes, and what it leaves.
    s.prepare(dir_.Path());
    const Tables before = TablesIn(dir_.Path());
    const int rewrites = InChild<int>([&] {
      g_rewrites = 0;
      platform::SetWriteStepHook(&KillAtStep);
      const Played p = Play(s.steps(), s.autopilot);
      return p.code == 0 && p.allSteps ? g_rewrites : -1;
    });
    const Tables after = TablesIn(dir_.Path());
    ASSERT_GE(rewrites, 1) << "the scenario does not run through, or writes nothing";
    for (int r = 0; r < rewrites; ++r) {
      for (int step = 0; step < platform::WRITE_STEP_COUNT; ++step) {
        SCOPED_TRACE("rewrite " + std::to_string(r + 1) + " of " + std::to_string(rewrites) + ", step " +
                     std::to_string(step));
        s.prepare(dir_.Path());
        const int status = RunKilled(s, r, step);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ++kills;
        const Tables left = TablesIn(dir_.Path());
        for (const char* name : TABLES) {
          const bool isOld = left.count(name) == before.count(name) &&
                             (!left.count(name) || left.at(name) == before.at(name));
          const bool isNew =
              left.count(name) == after.count(name) && (!left.count(name) || left.at(name) == after.at(name));
          EXPECT_TRUE(isOld || isNew) << name << " is neither the old table nor the new one";
          if (left.count(name)) {
            EXPECT_TRUE(IsCompleteTable(left.at(name))) << name;
          }
        }
        // The next run does not notice: its table is shown, it leaves with Esc.
        const Played next = Play(ShowTableAndQuit(), false);
        EXPECT_EQ(next.code, 0) << next.console;
        EXPECT_TRUE(next.allSteps) << next.screens;
        EXPECT_TRUE(IsCompleteTable(Bytes(At("hiscore1.dat"))));
      }
    }
  }
  RecordProperty("kills", kills);
}

// The tenth place taken by a time that belongs higher: the table on disk
// is in order already, before the sort that follows.
TEST_F(HiscoreKillTest, ANewTimeIsWrittenInItsPlace) {
  PutBytes(At("hiscore1.dat"), TableFrom(500.0));
  core::gameSettings = core::GameSettings{};
  hiscore::BindHiscoreFile("hiscore1.dat");
  hiscore::ReplaceTenthHiscore("FAST", 502.0);
  const std::vector<uint8_t> replaced = Bytes(At("hiscore1.dat"));
  EXPECT_TRUE(IsCompleteTable(replaced));
  const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(replaced, hiscore::HISCORE_ENTRIES);
  EXPECT_EQ(table[2].name, "SLOW3");  // 502 s: an equal time stays above
  EXPECT_EQ(table[3].name, "FAST");
  EXPECT_EQ(table[9].name, "SLOW9");  // 509 s has left the table
  platform::HeadlessMachine machine(QuietConfig());
  platform::SetMachine(&machine);
  hiscore::SortHiscoreFile();
  platform::SetMachine(nullptr);
  EXPECT_EQ(Bytes(At("hiscore1.dat")), replaced);
}

}  // namespace
}  // namespace zelk::testing
