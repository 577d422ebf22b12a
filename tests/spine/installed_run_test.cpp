// The game binary run from folders without its data, as an installed game
// is: the data from the installed folder, the tables in the user's data
// folder, nothing written where it was started; and from its own folder, as
// it always ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless_fixture.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

// Each test has its own temporary folder, and the game runs as a child process with HOME pointed
// inside it, so the tables and settings of whoever runs the tests stay untouched. The home folder
// is not made in advance, which lets a test see whether the game created it.
class InstalledRunTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return dir_.Path() / name; }
  // The result is pasted into a shell command; the single quotes keep a path with blanks in one
  // piece.
  std::string Env(const fs::path& data) const {
    return "HOME='" + At("home").string() + "' ZELK_DATA_DIR='" + data.string() + "'";
  }
  // The folder check comes first because is_empty throws for a path that does not exist.
  static bool IsEmptyFolder(const fs::path& folder) {
    return fs::is_directory(folder) && fs::is_empty(folder);
  }
  TempDir dir_;
};

TEST_F(InstalledRunTest, FromAnEmptyFolderTheTableGoesToTheUsersDataFolder) {
  fs::create_directories(At("here"));
  std::string output;
  EXPECT_EQ(RunHeadless("--frames 5", At("here"), &output, Env(GameDataDir())), 0) << output;
  EXPECT_TRUE(IsEmptyFolder(At("here")));
  // Nothing under home existed before the run, so the game has to make the whole chain of folders
  // itself.
  const fs::path table = At("home/.local/share/zelk-racing/hiscore1.dat");
  ASSERT_TRUE(fs::exists(table)) << output;
  EXPECT_EQ(fs::file_size(table), 2620u);
  for (const char* folder : {"home/.local/share/zelk-racing", "home/.config/zelk-racing"}) {
    struct stat st {};
    ASSERT_EQ(::stat(At(folder).c_str(), &st), 0) << folder;
    // The mask drops the file type bits and leaves the permissions: both folders must be open to
    // their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }

  // --paths names them and ends.
  EXPECT_EQ(RunHeadless("--paths", At("here"), &output, Env(GameDataDir())), 0);
  // The whole output is compared, and it includes stderr, so a stray warning would fail this too.
  EXPECT_EQ(output, "mode:      installed\ndata:      " + GameDataDir().lexically_normal().string() +
                        "\nuser data: " + At("home/.local/share/zelk-racing").string() +
                        "\nsettings:  " + At("home/.config/zelk-racing").string() + "\n");
}

TEST_F(InstalledRunTest, MissingDataEndsWithOneLineAndLeavesNothing) {
  fs::create_directories(At("here"));
  std::string output;
  EXPECT_EQ(RunHeadless("--frames 5", At("here"), &output, Env(At("nowhere"))), 1);
  // The message names the places in the order of the search: the starting folder, then
  // ZELK_DATA_DIR.
  EXPECT_EQ(output, "zelk: cannot find the game's data (ZELKburn.bin) in " + At("here").string() + " or " +
                        At("nowhere").string() + "; set ZELK_DATA_DIR to the folder that holds it\n");
  // A run that fails for lack of data must end before it makes any folder for the user.
  EXPECT_FALSE(fs::exists(At("home")));
  EXPECT_TRUE(IsEmptyFolder(At("here")));
}

TEST_F(InstalledRunTest, AFolderWithTheDataIsPortable) {
  fs::create_directories(At("game"));
  // ZELK_DATA_DIR names a folder that does not exist, so the runs below can succeed only with
  // these copies.
  for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
    fs::copy_file(GameDataDir() / name, At("game") / name);
  }
  std::string output;
  EXPECT_EQ(RunHeadless("--frames 5", At("game"), &output, Env(At("nowhere"))), 0) << output;
  EXPECT_TRUE(fs::exists(At("game/hiscore1.dat")));
  EXPECT_FALSE(fs::exists(At("home")));
  EXPECT_EQ(RunHeadless("--paths", At("game"), &output, Env(At("nowhere"))), 0);
  // Only the first line counts here; the paths after it are not compared.
  EXPECT_EQ(output.substr(0, output.find('\n')), "mode:      portable");
}

TEST_F(InstalledRunTest, ADamagedSettingsFileIsSurvivedWithAWarningForEachBadLine) {
  fs::create_directories(At("here"));
  fs::create_directories(At("home/.config/zelk-racing"));
  const fs::path file = At("home/.config/zelk-racing/settings.ini");
  std::ofstream(file) << "[game]\nlaps = 6\nlaps = eleven\n\x7f\x7f\x7f\n";
  std::string output;
  EXPECT_EQ(RunHeadless("--frames 5", At("here"), &output, Env(GameDataDir())), 0);
  // The unprintable bytes come out as question marks, one for each, so a damaged file cannot send
  // control characters to the terminal.
  EXPECT_EQ(output, "zelk: " + file.string() + ":3: skipped, laps is 3, 6 or 9: \"laps = eleven\"\nzelk: " +
                        file.string() + ":4: skipped, not a setting: \"???\"\n");
  // The good line counts: the six-lap table is the one made.
  EXPECT_TRUE(fs::exists(At("home/.local/share/zelk-racing/hiscore2.dat")));

  // --defaults does not read it.
  fs::remove_all(At("home/.local"));
  // With the old tables removed, whatever appears now comes from this run: hiscore2.dat would mean
  // that the file's six laps were still read.
  EXPECT_EQ(RunHeadless("--defaults --frames 5", At("here"), &output, Env(GameDataDir())), 0);
  EXPECT_EQ(output, "");
  EXPECT_TRUE(fs::exists(At("home/.local/share/zelk-racing/hiscore1.dat")));
  EXPECT_FALSE(fs::exists(At("home/.local/share/zelk-racing/hiscore2.dat")));
  EXPECT_EQ(RunHeadless("--defaults --paths", At("here"), &output, Env(GameDataDir())), 0);
  EXPECT_NE(output.find("settings:  " + At("home/.config/zelk-racing").string() +
                        " (not read or written in this run)\n"),
            std::string::npos)
      << output;
}

// Copies of the game started together in a new folder: each finds the table
// made (by one of them) and runs; none ends with a hiscore error.
TEST_F(InstalledRunTest, CopiesStartedTogetherAllRun) {
  // The copies compete only while the table is missing, so each round starts with a home folder
  // that does not exist yet; ten rounds give the collision more chances to happen.
  for (int round = 0; round < 10; ++round) {
    const fs::path home = At("home" + std::to_string(round));
    fs::create_directories(At("here"));
    const std::string env = "HOME='" + home.string() + "' ZELK_DATA_DIR='" + GameDataDir().string() + "'";
    // The shell starts six copies in the background, collects their process ids and waits for each
    // one. wait returns that copy's exit status, so failed counts the copies that ended badly.
    // Their own output is discarded, which leaves the final echo as the only line to read.
    const std::string copies = "failed=0; pids=; for i in 1 2 3 4 5 6; do env " + env + " '" +
                               ZELK_HEADLESS_EXE +
                               "' --headless --frames 3 >/dev/null 2>&1 & pids=\"$pids $!\"; done; "
                               "for p in $pids; do wait $p || failed=$((failed+1)); done; echo $failed";
    FILE* pipe = popen(("cd '" + At("here").string() + "' && " + copies).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "0\n") << "round " << round;
    EXPECT_EQ(fs::file_size(home / ".local/share/zelk-racing/hiscore1.dat"), 2620u);
    // A copy that lost the race must not leave its half of a rewrite behind either.
    EXPECT_EQ(TempFilesIn(home / ".local/share/zelk-racing"), 0);
  }
}

}  // namespace
}  // namespace zelk::testing
