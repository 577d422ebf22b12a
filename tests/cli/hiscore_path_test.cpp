// A hiscore table's name held by what is not a regular file (a folder, a
// FIFO) is refused at start-up with the run-time error report and its code,
// before the title and without waiting: a FIFO opened for reading would wait
// for a writer for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "headless_fixture.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

TEST(HiscorePath, ATableThatIsNoFileIsRefusedAtStartUpWithoutWaiting) {
  const struct {
    const char* name;
    bool folder;  // else a FIFO
    int code;
    const char* reason;
  } cases[] = {
      {"hiscore1.dat", true, 21, "Is a directory"},
      {"hiscore1.dat", false, 22, "Invalid argument"},
      {"hiscore2.dat", true, 21, "Is a directory"},
      {"hiscore3.dat", false, 22, "Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.folder ? " a folder" : " a FIFO"));
    TempDir dir;
    dir.CopyGameData();
    if (c.folder) {
      fs::create_directories(c.name);
    } else {
      ASSERT_EQ(::mkfifo(c.name, 0600), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    // `timeout` ends a run that waits after all.
    const std::string command = "timeout 20 '" + std::string(ZELK_HEADLESS_EXE) +
                                "' --headless --frames 300 >out.txt 2>err.txt </dev/null";
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(ReadFileText("err.txt"),
              "Runtime error " + std::to_string(c.code) + ": " + c.name + ": " + c.reason + "\n");
    EXPECT_EQ(ReadFileText("out.txt"), "");
    // Refused before a table is made.
    if (c.name != std::string("hiscore1.dat")) {
      EXPECT_FALSE(fs::exists("hiscore1.dat"));
    }
  }
}

}  // namespace
}  // namespace zelk::testing
