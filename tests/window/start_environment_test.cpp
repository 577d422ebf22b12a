// What the window's start-up tells SDL's libraries through the environment:
// only what nobody else set, only while SDL starts, a session bus given up
// only where none could be found, and a compose cache folder only where the
// X library would take it.
#include "platform/sdl/start_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "headless_fixture.h"

namespace zelk::platform {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, fs::perms perms) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n";
  fs::permissions(file, perms);
}

TEST(StartEnvironmentTest, SetsOnlyWhatIsUnsetAndOnlyForItsTime) {
  setenv("ZELK_TEST_PLAYERS", "the player's", 1);
  unsetenv("ZELK_TEST_OURS");
  {
    StartEnvironment start;
    start.SetIfUnset("ZELK_TEST_PLAYERS", "ours");
    start.SetIfUnset("ZELK_TEST_OURS", "ours");
    EXPECT_STREQ(std::getenv("ZELK_TEST_PLAYERS"), "the player's");
    EXPECT_STREQ(std::getenv("ZELK_TEST_OURS"), "ours");
  }
  EXPECT_STREQ(std::getenv("ZELK_TEST_PLAYERS"), "the player's");
  EXPECT_EQ(std::getenv("ZELK_TEST_OURS"), nullptr);
  unsetenv("ZELK_TEST_PLAYERS");
}

TEST(StartEnvironmentTest, ASessionBusIsGivenUpOnlyWhereNoneCouldBeFound) {
  testing::TempDir dir;
  const fs::path at = dir.Path();
  fs::create_directories(at / "empty");
  fs::create_directories(at / "run-empty");
  Write(at / "run/bus", fs::perms::owner_read | fs::perms::owner_write);
  Write(at / "bin/dbus-launch", fs::perms::owner_all);
  Write(at / "no-exec/dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(at / "dir/dbus-launch");
  fs::create_directories(at / "cwd");
  Write(at / "cwd/dbus-launch", fs::perms::owner_all);
  const std::string empty = (at / "empty").string();
  const std::string bin = (at / "bin").string();

  struct Case {
    const char* what;
    std::optional<std::string> address, runtimeDir, path;
    std::string dbusFolder;
    bool findable;
  };
  const Case cases[] = {
      {"nothing to look in",
       {},
       (at / "run-empty").string(),
       empty + ":" + (at / "no-exec").string(),
       empty,
       false},
      {"an address given", "unix:path=/nowhere", {}, empty, empty, true},
      {"an empty address is still D-Bus's to judge", "", {}, empty, empty, true},
      {"the user's bus in the runtime folder", {}, (at / "run").string(), empty, empty, true},
      {"dbus-launch in D-Bus's own folder", {}, {}, empty, bin, true},
      {"dbus-launch in a later folder of the path", {}, {}, empty + "::" + bin, empty, true},
      {"a folder named dbus-launch is not it", {}, {}, (at / "dir").string(), empty, false},
      {"an empty runtime folder", {}, "", empty, empty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionBusLookup lookup;
    lookup.address = c.address;
    lookup.runtimeDir = c.runtimeDir;
    lookup.path = c.path;
    lookup.dbusFolder = c.dbusFolder;
    EXPECT_EQ(SessionBusFindable(lookup), c.findable);
  }
  // An empty entry of the path is the current folder, as execvp takes it.
  SessionBusLookup lookup;
  lookup.path = empty + ":";
  lookup.dbusFolder = empty;
  const fs::path before = fs::current_path();
  fs::current_path(at / "cwd");
  EXPECT_TRUE(SessionBusFindable(lookup));
  fs::current_path(before);
}

TEST(StartEnvironmentTest, TheComposeCacheFolderIsMadeForAUserTheXLibraryServes) {
  testing::TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  const fs::path cache = dir.Path() / "home/.cache/zelk-racing";
  EXPECT_EQ(ComposeCacheFolder({}), fs::path());
  EXPECT_EQ(ComposeCacheFolder(dir.Path() / "a=b"), fs::path());
  if (geteuid() != 0) {
    EXPECT_EQ(ComposeCacheFolder(cache), cache / "compose");
  } else {
    // The X library takes no cache folder from the environment for root:
    // none is made. An unprivileged user's is, for that user alone.
    EXPECT_EQ(ComposeCacheFolder(cache), fs::path());
    EXPECT_FALSE(fs::exists(cache));
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(ComposeCacheFolder(cache) == cache / "compose" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat((cache / "compose").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace zelk::platform
