#include "platform/sdl/start_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/paths.h"

namespace zelk::platform {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool IsExecutableFile(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

SessionBusLookup ReadSessionBusLookup() {
  SessionBusLookup lookup;
  lookup.address = Variable("DBUS_SESSION_BUS_ADDRESS");
  lookup.runtimeDir = Variable("XDG_RUNTIME_DIR");
  lookup.path = Variable("PATH");
  return lookup;
}

bool SessionBusFindable(const SessionBusLookup& lookup) {
  // An address given, even one that cannot be reached, is D-Bus's to try.
  if (lookup.address) return true;
  if (lookup.runtimeDir && !lookup.runtimeDir->empty()) {
    struct stat st {};
    if (::stat((*lookup.runtimeDir + "/bus").c_str(), &st) == 0) return true;
  }
  // dbus-launch from D-Bus's own folder, then from each folder of the path
  // as the C library's execvp looks (an empty entry is the current folder;
  // no PATH at all is its default).
  if (IsExecutableFile(lookup.dbusFolder + "/dbus-launch")) return true;
  const std::string path = lookup.path ? *lookup.path : "/bin:/usr/bin";
  for (size_t start = 0;;) {
    const size_t end = path.find(':', start);
    const std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (IsExecutableFile((folder.empty() ? "." : folder) + "/dbus-launch")) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::filesystem::path ComposeCacheFolder(const std::filesystem::path& gameCache) {
  // The X library takes the folder from the environment only for a user
  // who is not root and runs as himself.
  if (geteuid() == 0 || getuid() != geteuid() || getgid() != getegid()) return {};
  if (gameCache.empty()) return {};
  const std::filesystem::path folder = gameCache / "compose";
  // "FOLDER=NAME" is the variable's other form: a folder named with an
  // equals sign would be read as one.
  if (folder.string().find('=') != std::string::npos) return {};
  if (!MakeUserFolder(folder).empty()) return {};
  return folder;
}

StartEnvironment::~StartEnvironment() {
  for (const std::string& name : set_) unsetenv(name.c_str());
}

void StartEnvironment::SetIfUnset(const char* name, const std::string& value) {
  if (std::getenv(name) != nullptr) return;
  if (setenv(name, value.c_str(), 0) == 0) set_.emplace_back(name);
}

}  // namespace zelk::platform
