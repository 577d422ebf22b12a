// Several copies of the game on one table at the same moment: processes
// that start together in a new folder, and processes that enter their times
// together after a race, round after round. Nothing is lost, nothing fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore_test_support.h"
#include "platform/machine/machine.h"

namespace zelk::hiscore {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::ReadTableFile;

constexpr int ROUNDS = 40;
constexpr int COPIES = 8;

// Starts `copies` children that each wait for the same signal, run `work`
// with their number and end with its status; returns every child's status.
template <typename Work>
std::vector<int> AllAtOnce(int copies, Work work) {
  int start[2];
  if (::pipe(start) != 0) return {};
  std::vector<pid_t> children;
  for (int k = 0; k < copies; ++k) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char go = 0;
      (void)!::read(start[0], &go, 1);  // returns when the pipe is closed
      ::_exit(work(k));
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // all go
  std::vector<int> statuses;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

// How a child ends: 0, or the code of the run-time error that ended it.
template <typename F>
int ExitCodeOf(F action) {
  try {
    action();
    return 0;
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
}

class HiscoreCopiesTest : public zelk::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    core::gameSettings = core::GameSettings{};
    BindHiscoreFile("hiscore1.dat");
  }
  zelk::testing::TempDir dir_;
};

TEST_F(HiscoreCopiesTest, CopiesStartingTogetherInANewFolderAllMakeOneTable) {
  EnsureHiscoreFile();
  const std::vector<uint8_t> defaults = FileBytes("hiscore1.dat");
  for (int round = 0; round < ROUNDS; ++round) {
    const fs::path folder = dir_.Path() / ("new" + std::to_string(round));
    fs::create_directory(folder);
    fs::current_path(folder);
    const std::vector<int> statuses =
        AllAtOnce(2 + round % (COPIES - 1), [](int) { return ExitCodeOf([] { EnsureHiscoreFile(); }); });
    for (const int status : statuses) ASSERT_EQ(status, 0) << "round " << round;
    ASSERT_EQ(FileBytes("hiscore1.dat"), defaults) << "round " << round;
    ASSERT_EQ(zelk::testing::TempFilesIn("."), 0);
  }
}

TEST_F(HiscoreCopiesTest, CopiesEnteringTimesTogetherLoseNone) {
  for (int round = 0; round < ROUNDS; ++round) {
    fs::remove("hiscore1.dat");
    EnsureHiscoreFile();
    const int copies = 2 + round % (COPIES - 1);
    // Each copy races, finds its time good enough, takes a moment over its
    // name and enters it: read, qualify, replace the tenth, sort.
    const std::vector<int> statuses = AllAtOnce(copies, [round](int k) {
      return ExitCodeOf([round, k] {
        const double seconds = 20.0 + k * 0.25 + round * 0.01;
        const int read = ReadHiscores();
        if (!Qualifies(seconds, read)) throw platform::ProgramExit{99};
        ::usleep(static_cast<useconds_t>((k * 37 + round * 11) % 300));
        ReplaceTenthHiscore("COPY " + std::to_string(k), seconds);
        SortHiscoreFile();
      });
    });
    for (const int status : statuses) ASSERT_EQ(status, 0) << "round " << round;
    const HiscoreTable table = ReadTableFile("hiscore1.dat");
    ASSERT_EQ(table.size(), 10u) << "round " << round;
    for (int k = 0; k < copies; ++k) {
      const std::string name = "COPY " + std::to_string(k);
      EXPECT_TRUE(
          std::any_of(table.begin(), table.end(), [&](const HiscoreEntry& e) { return e.name == name; }))
          << name << " is missing in round " << round;
    }
    for (size_t i = 1; i < table.size(); ++i) ASSERT_LE(table[i - 1].seconds, table[i].seconds);
    // The defaults that are left are the best of them, in their order.
    EXPECT_EQ(table[copies].seconds, 30.0);
    ASSERT_EQ(zelk::testing::TempFilesIn("."), 0);
  }
}

}  // namespace
}  // namespace zelk::hiscore
