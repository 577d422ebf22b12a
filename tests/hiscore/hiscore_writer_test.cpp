// A hiscore table survives a writer that is killed or fails at any step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore_test_support.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"

namespace zelk::hiscore {
namespace {

using testing::FileBytes;
using testing::NumberedTable;
using testing::ReadTableFile;
using testing::WriteTable;

// Number of the write step at which the hooks below act; -1 matches none. For a child it must be
// set before the fork, since the child works on a copy.
int g_stopAt = -1;

// Acts like a kill: _exit runs no destructors or other cleanup, so a temporary file stays behind.
// Status 0 tells the parent that the step was reached.
int StopHere(platform::WriteStep step) {
  if (static_cast<int>(step) == g_stopAt) ::_exit(0);
  return 0;
}

int FailHere(platform::WriteStep step) { return static_cast<int>(step) == g_stopAt ? EIO : 0; }

// One rewrite of the table and the file it should leave.
struct Rewrite {
  const char* what;
  std::function<void()> prepare;  // the old state on disk
  std::function<void()> run;
  // When false, there is no table before the run, and none may be found until the rename has been
  // done.
  bool oldFileExists = true;
};

class HiscoreWriterTest : public zelk::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    core::gameSettings = core::GameSettings{};
    BindHiscoreFile("hiscore1.dat");
  }
  void TearDown() override {
    // Also covers a test that left early through a failed ASSERT; a hook still set could break the
    // writes of later tests.
    platform::SetWriteStepHook(nullptr);
    HeadlessTest::TearDown();
  }
  // What the rewrite leaves when nothing interrupts it.
  std::vector<uint8_t> NewBytes(const Rewrite& r) {
    // Prepares twice: once for the run, and once to put the old state back for the caller.
    r.prepare();
    r.run();
    std::vector<uint8_t> bytes = FileBytes("hiscore1.dat");
    r.prepare();
    return bytes;
  }
  void ExpectOldOrNew(const Rewrite& r, const std::vector<uint8_t>& old, const std::vector<uint8_t>& fresh,
                      int step) {
    SCOPED_TRACE(std::string(r.what) + ", step " + std::to_string(step));
    // The hook is called before its step is carried out, so a stop at RenameOverOld itself still
    // leaves the old table; only later steps see the new one.
    const bool renamed = step > static_cast<int>(platform::WriteStep::RenameOverOld);
    if (!renamed && !r.oldFileExists) {
      EXPECT_FALSE(std::filesystem::exists("hiscore1.dat"));
      return;
    }
    EXPECT_EQ(FileBytes("hiscore1.dat"), renamed ? fresh : old);
    EXPECT_EQ(ReadTableFile("hiscore1.dat").size(), 10u);
  }
  std::vector<Rewrite> Rewrites() {
    const auto unsorted = [] {
      WriteTable("hiscore1.dat", NumberedTable({40, 35, 40, 31, 35, 50, 31, 20, 45, 40}));
    };
    const auto defaults = [] {
      std::filesystem::remove("hiscore1.dat");
      EnsureHiscoreFile();
    };
    return {
        {"sort", unsorted, [] { SortHiscoreFile(); }},
        {"replace the tenth", defaults, [] { ReplaceTenthHiscore("NEW DRIVER", 31.0); }},
        {"create the defaults", [] { std::filesystem::remove("hiscore1.dat"); }, [] { EnsureHiscoreFile(); },
         false},
    };
  }
  zelk::testing::TempDir dir_;
};

TEST_F(HiscoreWriterTest, KilledAtEveryStepLeavesTheOldTableOrTheNew) {
  for (const Rewrite& r : Rewrites()) {
    const std::vector<uint8_t> fresh = NewBytes(r);
    for (int step = 0; step < platform::WRITE_STEP_COUNT; ++step) {
      r.prepare();
      const std::vector<uint8_t> old = FileBytes("hiscore1.dat");
      g_stopAt = step;
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Set in the child only, so that the parent's own rewrite below runs undisturbed.
        platform::SetWriteStepHook(&StopHere);
        r.run();
        ::_exit(1);  // the writer should have been stopped
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // Status 1 would mean that the rewrite ended without ever reaching this step.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.what << " step " << step;
      ExpectOldOrNew(r, old, fresh, step);
      // The next rewrite is not disturbed by what the killed one left (its
      // temporary file); it starts from the old table again, since a new
      // time entered twice takes two places.
      r.prepare();
      r.run();
      EXPECT_EQ(FileBytes("hiscore1.dat"), fresh);
      EXPECT_EQ(zelk::testing::TempFilesIn("."), 0);
    }
  }
}

TEST_F(HiscoreWriterTest, AFailedStepEndsTheProgramAndKeepsATable) {
  for (const Rewrite& r : Rewrites()) {
    const std::vector<uint8_t> fresh = NewBytes(r);
    for (int step = 0; step < platform::WRITE_STEP_COUNT; ++step) {
      Boot({});
      r.prepare();
      const std::vector<uint8_t> old = FileBytes("hiscore1.dat");
      g_stopAt = step;
      // Runs in this process, since a failure arrives as an exception. The error is reported even
      // when the step comes after the rename and the new table is already in place.
      platform::SetWriteStepHook(&FailHere);
      int code = 0;
      try {
        r.run();
      } catch (const platform::ProgramExit& exit) {
        code = exit.code;
      }
      // Cleared before the next prepare, which may write a table through the same code.
      platform::SetWriteStepHook(nullptr);
      EXPECT_EQ(code, EIO) << r.what << " step " << step;
      EXPECT_EQ(Machine().ConsoleCapture(), "Runtime error 5: hiscore1.dat: Input/output error\n");
      ExpectOldOrNew(r, old, fresh, step);
      EXPECT_EQ(zelk::testing::TempFilesIn("."), 0);
    }
  }
}

// Kills at arbitrary moments of a writer that enters times without end.
TEST_F(HiscoreWriterTest, KilledAnywhereWhileEnteringTimes) {
  EnsureHiscoreFile();
  std::mt19937 random(2024);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        // Times cycle through 20.0 to 29.0. Once fast ones fill the table, some no longer qualify;
        // the 99.0 entered then takes the last place, so later times get in again and the writing
        // goes on. The loop has no exit, so the child never returns into the test framework.
        if (Qualifies(20.0 + i % 10, ReadHiscores())) {
          ReplaceTenthHiscore("DRIVER " + std::to_string(i % 100), 20.0 + i % 10);
          SortHiscoreFile();
        } else {
          SortHiscoreFile();
          ReplaceTenthHiscore("SLOW", 99.0);  // the last place falls back
        }
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const HiscoreTable table = ReadTableFile("hiscore1.dat");
    ASSERT_EQ(FileBytes("hiscore1.dat").size(), 2620u) << "round " << round;
    for (const HiscoreEntry& e : table) {
      // The defaults (30.0 to 36.5), the cycled times and 99.0 all lie in this range; a time
      // outside it would come from a damaged record.
      ASSERT_TRUE(e.seconds >= 20.0 && e.seconds <= 99.0) << e.seconds;
      ASSERT_FALSE(e.name.empty());
    }
  }
}

}  // namespace
}  // namespace zelk::hiscore
