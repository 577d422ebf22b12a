// Where the game's files are. Worked out once at start-up from the current
// folder, the environment and where the executable lies, then carried in the
// machine's configuration to whatever opens a file; no other code looks at
// the environment.
//
// Portable: the current folder holds the title picture and can be written,
// so the game reads and writes there, as it always has. Installed: the data
// comes from the current folder when it holds it but cannot be written (the
// installed folder itself, a read-only stick), else from $ZELK_DATA_DIR or
// <prefix>/share/zelk-racing beside the executable, the
// files the game writes go to the user's data folder ($XDG_DATA_HOME, by
// default ~/.local/share) and the settings to the user's configuration
// folder ($XDG_CONFIG_HOME, by default ~/.config), each in "zelk-racing".
// Either way what the window system's libraries may cache for the game
// (the X library's compiled compose table) goes to the user's cache folder
// ($XDG_CACHE_HOME, by default ~/.cache), in "zelk-racing" too: it is the
// user's and the machine's, not the game's, and may be lost at any time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelk::platform {

// A folder that holds this file holds the game's data.
constexpr const char* DATA_MARKER = "ZELKburn.bin";
// The folder name under the user's data and configuration folders, and
// under <prefix>/share.
constexpr const char* APP_FOLDER = "zelk-racing";
// The game's AppStream id: its menu entry, metadata and icon are named after
// it, and the window's class is it.
constexpr const char* APP_ID = "org.zelkracing.ZelkRacing";
// The window's icon, beside the data (the data generator paints it).
constexpr const char* WINDOW_ICON = "icon.png";

struct GamePaths {
  // An empty folder is the current folder: a file's name is used as it is,
  // so names (and the messages that show them) stay as they always were.
  std::filesystem::path data;      // pictures and tracks (read)
  std::filesystem::path userData;  // hiscore tables, replays, screenshots (written)
  std::filesystem::path settings;  // settings.ini
  // The user's cache folder for the game: made when something is cached,
  // empty when it cannot be told.
  std::filesystem::path cache;
  bool portable = true;

  std::string DataFile(const std::string& name) const { return Join(data, name); }
  std::string UserFile(const std::string& name) const { return Join(userData, name); }
  std::string SettingsFile(const std::string& name) const { return Join(settings, name); }

  // All three folders the current one: what a machine without other
  // instructions (a test, a tool) works with.
  static GamePaths CurrentFolder() { return {}; }

 private:
  static std::string Join(const std::filesystem::path& folder, const std::string& name);
};

// What the folders are worked out from.
struct PathEnvironment {
  std::filesystem::path currentFolder;
  bool currentFolderWritable = true;
  std::filesystem::path executable;          // empty when it cannot be told
  std::optional<std::string> dataDir;        // $ZELK_DATA_DIR
  std::optional<std::string> xdgDataHome;    // $XDG_DATA_HOME
  std::optional<std::string> xdgConfigHome;  // $XDG_CONFIG_HOME
  std::optional<std::string> xdgCacheHome;   // $XDG_CACHE_HOME
  std::optional<std::string> home;           // $HOME, else the password database
};

// This process's environment; the one place the game reads it for folders.
PathEnvironment ReadPathEnvironment();

struct FoundPaths {
  GamePaths paths;
  bool dataFound = false;
  // The folders looked in for the data, in order.
  std::vector<std::filesystem::path> searched;
  // Set when the user's folders cannot be told (no home and no XDG folders).
  std::string problem;
};

FoundPaths FindPaths(const PathEnvironment& env);

// One line for the terminal when the data is missing or the user's folders
// cannot be told, naming the folders searched.
std::string PathsProblemLine(const FoundPaths& found);

// What `zelk --paths` prints: one line for the mode and one for each folder.
std::string DescribePaths(const GamePaths& paths, const std::filesystem::path& currentFolder,
                          const std::string& settingsNote = "");

// Creates the user's data and settings folders, and any folder above them
// that is missing, with mode 0700. Returns a warning for the terminal, empty
// when all is well.
std::string MakeUserFolders(const GamePaths& paths);

// The same for one folder.
std::string MakeUserFolder(const std::filesystem::path& folder);

}  // namespace zelk::platform
