// What SDL's start-up is told through the environment, and for how long.
// A few of the libraries SDL_Init opens look for things in the environment
// that the game can answer better or sooner: where the X library may keep
// the compose table it compiles for the input method, and that there is no
// D-Bus session bus to look for. The variables are set for SDL_Init only
// and put back after, so nothing the game starts or looks up later sees
// them; one the player or the desktop set is left as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelk::platform {

// Where D-Bus's client looks for the user's session bus, in its order.
struct SessionBusLookup {
  std::optional<std::string> address;     // $DBUS_SESSION_BUS_ADDRESS
  std::optional<std::string> runtimeDir;  // $XDG_RUNTIME_DIR, which holds "bus"
  std::optional<std::string> path;        // $PATH, to find dbus-launch
  std::string dbusFolder = "/usr/bin";    // where D-Bus looks for it first
};

SessionBusLookup ReadSessionBusLookup();

// Whether a session bus could be found: an address is given, the user's
// bus lies in the runtime folder, or dbus-launch is there to ask (it finds
// the bus an X session published on the display, or starts one). Without
// any of them D-Bus's client forks the program only to fail to run
// dbus-launch from every folder of the path, a wait for a child at every
// start that ends in no bus.
bool SessionBusFindable(const SessionBusLookup& lookup);

// The folder the X library keeps its compiled compose tables in for this
// user ($XCOMPOSECACHE), under the game's cache folder; empty where the
// library takes none from the environment (root, a set-user-id run) or the
// folder cannot be made. The first start compiles the locale's table (some
// 7 ms of a start-up's 25) and every later one reads it.
std::filesystem::path ComposeCacheFolder(const std::filesystem::path& gameCache);

// Variables set until this is destroyed, then unset again.
class StartEnvironment {
 public:
  StartEnvironment() = default;
  StartEnvironment(const StartEnvironment&) = delete;
  StartEnvironment& operator=(const StartEnvironment&) = delete;
  ~StartEnvironment();
  // Sets `name` to `value` unless it is set already.
  void SetIfUnset(const char* name, const std::string& value);

 private:
  std::vector<std::string> set_;
};

}  // namespace zelk::platform
