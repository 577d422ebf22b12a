#include "platform/files/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/files/quote.h"

// The installed data from the program's folder: <prefix>/bin to
// <prefix>/share/zelk-racing unless the build was told other folders.
#ifndef ZELK_INSTALLED_DATA
#define ZELK_INSTALLED_DATA "../share/zelk-racing"
#endif

namespace zelk::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A base folder from the environment counts only when it is absolute (an
// empty or relative value is ignored, as the XDG base directories say).
std::optional<fs::path> Absolute(const std::optional<std::string>& value) {
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return fs::path(*value).lexically_normal();
}

bool HoldsData(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(folder / DATA_MARKER, ec);
}

// The user's base folder: $VARIABLE, else ~/FALLBACK.
std::optional<fs::path> BaseFolder(const std::optional<std::string>& variable,
                                   const std::optional<std::string>& home, const char* fallback) {
  if (auto base = Absolute(variable)) return base;
  if (auto h = Absolute(home)) return *h / fallback;
  return std::nullopt;
}

std::string Shown(const fs::path& folder, const fs::path& currentFolder) {
  return (folder.empty() ? currentFolder : folder).string();
}

}  // namespace

std::string GamePaths::Join(const fs::path& folder, const std::string& name) {
  return folder.empty() ? name : (folder / name).string();
}

PathEnvironment ReadPathEnvironment() {
  PathEnvironment env;
  std::error_code ec;
  env.currentFolder = fs::current_path(ec);
  env.currentFolderWritable = access(".", W_OK) == 0;
  env.executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) env.executable.clear();
  env.dataDir = Variable("ZELK_DATA_DIR");
  env.xdgDataHome = Variable("XDG_DATA_HOME");
  env.xdgConfigHome = Variable("XDG_CONFIG_HOME");
  env.xdgCacheHome = Variable("XDG_CACHE_HOME");
  env.home = Variable("HOME");
  if (!env.home || env.home->empty()) {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
      env.home = std::string(found->pw_dir);
    }
  }
  return env;
}

FoundPaths FindPaths(const PathEnvironment& env) {
  FoundPaths found;
  found.searched.push_back(env.currentFolder);
  const auto cacheHome = BaseFolder(env.xdgCacheHome, env.home, ".cache");
  const bool dataHere = HoldsData(env.currentFolder);
  if (dataHere && env.currentFolderWritable) {
    found.paths = GamePaths::CurrentFolder();
    if (cacheHome) found.paths.cache = *cacheHome / APP_FOLDER;
    found.dataFound = true;
    return found;
  }

  GamePaths& p = found.paths;
  p.portable = false;
  if (cacheHome) p.cache = *cacheHome / APP_FOLDER;
  // A folder with the data that cannot be written is a copy to read, never
  // a portable one: what the game writes goes to the user's folders.
  if (dataHere) {
    p.data = env.currentFolder;
  } else if (env.dataDir && !env.dataDir->empty()) {
    p.data = fs::absolute(fs::path(*env.dataDir)).lexically_normal();
  } else if (!env.executable.empty()) {
    // <prefix>/bin/zelk reads <prefix>/share/zelk-racing, whatever the prefix.
    p.data = (env.executable.parent_path() / ZELK_INSTALLED_DATA).lexically_normal();
  }
  if (dataHere) {
    found.dataFound = true;
  } else if (!p.data.empty()) {
    found.searched.push_back(p.data);
    found.dataFound = HoldsData(p.data);
  }

  const auto dataHome = BaseFolder(env.xdgDataHome, env.home, ".local/share");
  const auto configHome = BaseFolder(env.xdgConfigHome, env.home, ".config");
  if (dataHome && configHome) {
    p.userData = *dataHome / APP_FOLDER;
    p.settings = *configHome / APP_FOLDER;
  } else if (!env.home || env.home->empty()) {
    found.problem =
        "cannot tell where your files go: HOME is not set (nor XDG_DATA_HOME and XDG_CONFIG_HOME)";
  } else {
    // A relative HOME would put the files wherever the game was started.
    const char* unset = dataHome ? "is XDG_CONFIG_HOME" : configHome ? "is XDG_DATA_HOME"
                                                                      : "are XDG_DATA_HOME and XDG_CONFIG_HOME";
    found.problem = "cannot tell where your files go: HOME is " + Quote(*env.home) +
                    ", which is not an absolute path (nor " + unset + " set to one)";
  }
  return found;
}

std::string PathsProblemLine(const FoundPaths& found) {
  if (!found.dataFound) {
    std::string line = "zelk: cannot find the game's data (" + std::string(DATA_MARKER) + ") in ";
    for (size_t i = 0; i < found.searched.size(); ++i) {
      if (i > 0) line += i + 1 == found.searched.size() ? " or " : ", ";
      line += found.searched[i].string();
    }
    if (found.searched.size() < 2) line += " (and the game cannot tell where it is installed)";
    return line + "; set ZELK_DATA_DIR to the folder that holds it";
  }
  if (!found.problem.empty()) return "zelk: " + found.problem;
  return "";
}

std::string DescribePaths(const GamePaths& paths, const fs::path& currentFolder,
                          const std::string& settingsNote) {
  std::string text = std::string("mode:      ") + (paths.portable ? "portable" : "installed") + "\n";
  text += "data:      " + Shown(paths.data, currentFolder) + "\n";
  text += "user data: " + Shown(paths.userData, currentFolder) + "\n";
  text += "settings:  " + Shown(paths.settings, currentFolder) + settingsNote + "\n";
  return text;
}

std::string MakeUserFolders(const GamePaths& paths) {
  for (const fs::path& folder : {paths.userData, paths.settings}) {
    if (folder.empty()) continue;
    if (std::string warning = MakeUserFolder(folder); !warning.empty()) return warning;
  }
  return "";
}

std::string MakeUserFolder(const fs::path& folder) {
  // Each missing folder on the way down, so that none is left to the
  // umask's idea of who may look in.
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
      // Some systems refuse a folder that is there with another error
      // (the root as EINVAL, a read-only mount as EROFS): it is there.
      const int error = errno;
      std::error_code ec;
      if (!fs::is_directory(at, ec)) {
        return "zelk: cannot create the folder " + at.string() + ": " + std::strerror(error);
      }
    }
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "zelk: " + folder.string() + " is not a folder";
  return "";
}

}  // namespace zelk::platform
