// Where the game finds its data and keeps the files it writes: the current
// folder when it holds the data, else the installed data and the user's
// folders, from the environment as the XDG base directories describe it.
#include "platform/files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "headless_fixture.h"

namespace zelk::platform {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

class PathsTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return dir_.Path() / name; }
  PathEnvironment Env() const {
    PathEnvironment env;
    env.currentFolder = At("here");
    env.executable = At("prefix/bin/zelk");
    env.home = At("home").string();
    fs::create_directories(env.currentFolder);
    return env;
  }
  testing::TempDir dir_;
};

TEST_F(PathsTest, TheCurrentFolderWithTheDataIsPortable) {
  Touch(At("here/ZELKburn.bin"));
  Touch(At("prefix/share/zelk-racing/ZELKburn.bin"));
  PathEnvironment env = Env();
  env.dataDir = At("prefix/share/zelk-racing").string();
  const FoundPaths found = FindPaths(env);
  EXPECT_TRUE(found.dataFound);
  EXPECT_TRUE(found.paths.portable);
  // Names stay as they are: the messages about them too.
  EXPECT_EQ(found.paths.DataFile("gfx.bin"), "gfx.bin");
  EXPECT_EQ(found.paths.UserFile("hiscore1.dat"), "hiscore1.dat");
  EXPECT_EQ(found.paths.SettingsFile("settings.ini"), "settings.ini");
  // The window system's cache is the user's, wherever the game runs from.
  EXPECT_EQ(found.paths.cache, At("home/.cache/zelk-racing"));
  EXPECT_EQ(DescribePaths(found.paths, env.currentFolder),
            "mode:      portable\ndata:      " + At("here").string() + "\nuser data: " + At("here").string() +
                "\nsettings:  " + At("here").string() + "\n");
}

TEST_F(PathsTest, AFolderWithTheDataThatCannotBeWrittenIsNeverPortable) {
  // The installed folder itself, or a read-only stick: its data is read
  // there, and the files the game writes go to the user's folders.
  Touch(At("here/ZELKburn.bin"));
  Touch(At("prefix/share/zelk-racing/ZELKburn.bin"));
  PathEnvironment env = Env();
  env.currentFolderWritable = false;
  const FoundPaths found = FindPaths(env);
  EXPECT_TRUE(found.dataFound);
  EXPECT_FALSE(found.paths.portable);
  EXPECT_EQ(found.paths.data, At("here"));
  EXPECT_EQ(found.paths.userData, At("home/.local/share/zelk-racing"));
  EXPECT_EQ(found.paths.settings, At("home/.config/zelk-racing"));
  EXPECT_EQ(PathsProblemLine(found), "");
}

TEST_F(PathsTest, InstalledFoldersFromTheEnvironment) {
  Touch(At("prefix/share/zelk-racing/ZELKburn.bin"));
  Touch(At("elsewhere/ZELKburn.bin"));
  struct Case {
    const char* what;
    std::optional<std::string> dataDir, xdgData, xdgConfig, xdgCache;
    std::string data, userData, settings, cache;
  };
  const std::string home = At("home").string();
  const Case cases[] = {
      {"the prefix beside the executable, the home's folders",
       {},
       {},
       {},
       {},
       At("prefix/share/zelk-racing").string(),
       home + "/.local/share/zelk-racing",
       home + "/.config/zelk-racing",
       home + "/.cache/zelk-racing"},
      {"ZELK_DATA_DIR and the XDG folders", At("elsewhere").string(), At("xd").string(), At("xc").string(),
       At("xk").string(), At("elsewhere").string(), At("xd/zelk-racing").string(),
       At("xc/zelk-racing").string(), At("xk/zelk-racing").string()},
      {"empty and relative XDG folders are ignored, an empty ZELK_DATA_DIR too", "", "", "rel/config",
       "rel/cache", At("prefix/share/zelk-racing").string(), home + "/.local/share/zelk-racing",
       home + "/.config/zelk-racing", home + "/.cache/zelk-racing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathEnvironment env = Env();
    env.dataDir = c.dataDir;
    env.xdgDataHome = c.xdgData;
    env.xdgConfigHome = c.xdgConfig;
    env.xdgCacheHome = c.xdgCache;
    const FoundPaths found = FindPaths(env);
    EXPECT_TRUE(found.dataFound);
    EXPECT_FALSE(found.paths.portable);
    EXPECT_EQ(found.paths.data, c.data);
    EXPECT_EQ(found.paths.userData, c.userData);
    EXPECT_EQ(found.paths.settings, c.settings);
    EXPECT_EQ(found.paths.cache, c.cache);
    EXPECT_EQ(found.paths.DataFile("bana2.lev"), c.data + "/bana2.lev");
    EXPECT_EQ(PathsProblemLine(found), "");
  }
}

TEST_F(PathsTest, MissingDataIsOneLineNamingTheFoldersSearched) {
  PathEnvironment env = Env();
  FoundPaths found = FindPaths(env);
  EXPECT_FALSE(found.dataFound);
  EXPECT_EQ(PathsProblemLine(found),
            "zelk: cannot find the game's data (ZELKburn.bin) in " + At("here").string() + " or " +
                At("prefix/share/zelk-racing").string() + "; set ZELK_DATA_DIR to the folder that holds it");

  // A ZELK_DATA_DIR without the data is not passed over for another folder.
  Touch(At("prefix/share/zelk-racing/ZELKburn.bin"));
  env.dataDir = At("empty").string();
  found = FindPaths(env);
  EXPECT_FALSE(found.dataFound);
  EXPECT_NE(PathsProblemLine(found).find(At("empty").string()), std::string::npos);

  // Without a home nothing tells where the user's files go.
  env.dataDir.reset();
  env.home.reset();
  found = FindPaths(env);
  EXPECT_TRUE(found.dataFound);
  EXPECT_NE(PathsProblemLine(found).find("HOME is not set"), std::string::npos);

  // A relative HOME is named as it is, with what else was looked at.
  struct Case {
    std::optional<std::string> xdgData, xdgConfig;
    const char* line;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt,
       "zelk: cannot tell where your files go: HOME is 'relhome', which is not an absolute path (nor are "
       "XDG_DATA_HOME and XDG_CONFIG_HOME set to one)"},
      {"/data", "config",
       "zelk: cannot tell where your files go: HOME is 'relhome', which is not an absolute path (nor is "
       "XDG_CONFIG_HOME set to one)"},
      {std::nullopt, "/config",
       "zelk: cannot tell where your files go: HOME is 'relhome', which is not an absolute path (nor is "
       "XDG_DATA_HOME set to one)"},
  };
  for (const Case& c : cases) {
    env.home = "relhome";
    env.xdgDataHome = c.xdgData;
    env.xdgConfigHome = c.xdgConfig;
    EXPECT_EQ(PathsProblemLine(FindPaths(env)), c.line);
  }
  env.xdgDataHome = "/data";
  env.xdgConfigHome = "/config";
  EXPECT_EQ(PathsProblemLine(FindPaths(env)), "");
}

TEST_F(PathsTest, TheUserFoldersAreMadeForTheUserAlone) {
  GamePaths paths;
  paths.portable = false;
  paths.userData = At("home/.local/share/zelk-racing");
  paths.settings = At("home/.config/zelk-racing");
  EXPECT_EQ(MakeUserFolders(paths), "");
  for (const char* folder : {"home", "home/.local", "home/.local/share", "home/.local/share/zelk-racing",
                             "home/.config", "home/.config/zelk-racing"}) {
    struct stat st {};
    ASSERT_EQ(::stat(At(folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Folders that are there already are left as they are; a file in the way
  // is a warning.
  fs::permissions(At("home"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(MakeUserFolders(paths), "");
  EXPECT_EQ(fs::status(At("home")).permissions() & fs::perms::group_read, fs::perms::group_read);
  Touch(At("file"));
  paths.userData = At("file/zelk-racing");
  EXPECT_NE(MakeUserFolders(paths).find("cannot create the folder " + At("file/zelk-racing").string()),
            std::string::npos);
}

}  // namespace
}  // namespace zelk::platform
