// The command line: with no arguments the program is the game in its window;
// the options serve players (window) and automated runs (tests, demos,
// benchmarks).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/faces/window_options.h"
#include "platform/net/net_link.h"

namespace zelk::platform {

// A setting of the settings file given on the command line for one run:
// "window.scale" = "3" for --scale 3, "game.rival" = "pro" for --rival pro.
struct SettingOverride {
  std::string setting;
  std::string value;
  std::string option;
};

struct Options {
  bool headless = false;
  std::string inputFile;
  std::string recordFile;
  uint64_t frames = 0;
  std::vector<uint64_t> dumpFrames;
  std::string dumpDir = ".";
  bool dumpDirGiven = false;  // --dump-dir named it (it is made and tried)
  std::string wavFile;
  std::optional<uint32_t> seed;
  bool autopilot = false;
  std::string replayFile;  // --replay: watch this race, then end
  std::string resultsFile;
  bool demo = true;
  WindowOptions window;
  // Online play: host a race on an address and port, or join one.
  std::optional<NetAddress> host;
  std::optional<NetAddress> join;
  uint8_t inputDelay = 0;  // 0: chosen from the line
  // Leave the title after this many races (0: only on Esc).
  uint64_t races = 0;
  bool help = false;
  bool version = false;
  bool paths = false;     // print the folders in use and end
  bool defaults = false;  // the built-in settings; the settings file is neither read nor written
  std::vector<SettingOverride> settings;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options the GNU way: "--name value" or "--name=value", "--" ending
// them, -h and -V for --help and --version. Throws UsageError for an
// unknown option, a missing or bad value (its message names what the option
// takes) or an argument that is not an option.
Options ParseOptions(const std::vector<std::string>& args);
// A run keeps the player's settings (reads and writes the settings file)
// unless it plays or records a script or starts from the built-in ones:
// a script plays the same whatever the player's settings, and leaves them
// alone.
bool KeepsSettings(const Options& options);
// The most frames --dump-frames may name: a million dumps are some 70 GB.
constexpr size_t MAX_DUMP_FRAMES = 1000000;
// "1,5,10-12" -> 1 5 10 11 12; more than MAX_DUMP_FRAMES is a UsageError.
std::vector<uint64_t> ParseFrameList(const std::string& list);

std::string UsageLine();
// What follows a usage error's one line: "Try 'zelk --help'."
std::string TryHelpLine();
std::string HelpText();

}  // namespace zelk::platform
