// The program: reads the command line, makes the machine (the window, or the
// headless one) and runs the game on it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "net/connection.h"
#include "platform/headless/headless_machine.h"
#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/net/net_link.h"
#include "platform/cli/options.h"
#include "platform/files/paths.h"
#include "platform/files/quote.h"
#include "platform/run/run_files.h"
#include "platform/machine/signals.h"
#include "platform/machine/window.h"
#include "race/results_file.h"
#include "settings/settings_file.h"
#include "shell/startup.h"
#include "shell/title_loop.h"

using namespace zelk;

// Returns 2 when the command line, or a file or folder it names, cannot be used, or when the build
// has no window. It returns 1 when the user's paths, the window or the network connection fail,
// and otherwise whatever RunProgramOn returns.
int main(int argc, char** argv) {
  platform::Options options;
  platform::MachineConfig config;
  try {
    options = platform::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // The script loads before the help and version checks, so an unreadable script ends the run
    // with 2 even when help was asked for too.
    if (!options.inputFile.empty()) config.input = platform::LoadInputScript(options.inputFile);
  } catch (const platform::UsageError& e) {
    std::fprintf(stderr, "zelk: %s\n%s\n", e.what(), platform::TryHelpLine().c_str());
    return 2;
  } catch (const platform::InputScriptError& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
    return 2;
  }
  if (options.help) {
    std::printf("%s", platform::HelpText().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("ZELK Racing %s\n", ZELK_VERSION);
    return 0;
  }

  const platform::PathEnvironment env = platform::ReadPathEnvironment();
  const platform::FoundPaths found = platform::FindPaths(env);
  const std::string problem = platform::PathsProblemLine(found);
  const bool keepSettings = platform::KeepsSettings(options);
  // The listing comes ahead of the fatal check below, so the paths are shown and the code is 0
  // even when there is a problem with them. It also returns before MakeUserFolders is called.
  if (options.paths) {
    const std::string note = keepSettings ? "" : " (not read or written in this run)";
    std::printf("%s", platform::DescribePaths(found.paths, env.currentFolder, note).c_str());
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  // Unlike a path problem, a failure here is only a warning and the run goes on.
  if (const std::string warning = platform::MakeUserFolders(found.paths); !warning.empty()) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  try {
    // Naming a dump folder is enough to have it prepared, even with no frames listed.
    if (options.dumpDirGiven || !options.dumpFrames.empty()) platform::PrepareDumpFolder(options.dumpDir);
  } catch (const platform::RunFileError& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
    return 2;
  }
  config.paths = found.paths;
  std::vector<settings::Override> overrides;
  for (const auto& o : options.settings) overrides.push_back({o.setting, o.value, o.option});
  // Must run before settings::window and settings::sound are read below: it resets both, then
  // fills them from the file and the overrides. The game's other settings wait for ApplySettings.
  // With scale = 3 in the file and an override of 2, window.scale below becomes 2.
  for (const std::string& warning :
       settings::OpenSettings(found.paths.SettingsFile(settings::SETTINGS_FILE), keepSettings, overrides)) {
    std::fprintf(stderr, "zelk: %s\n", warning.c_str());
  }
  platform::WindowOptions window = options.window;
  // A race on the network cannot wait for a window in the background.
  if (options.host || options.join) window.pauseOnFocusLoss = false;
  // Only full screen and scale come from the settings; the other window options stay as the
  // command line gave them.
  window.fullscreen = settings::window.fullscreen;
  window.scale = settings::window.scale;
  config.speaker = settings::sound;
  // The results file is tried before any window opens.
  if (!options.resultsFile.empty()) {
    std::string reason;
    if (!race::OpenResultsFile(options.resultsFile, reason)) {
      std::fprintf(stderr, "zelk: cannot write the results file %s: %s\n",
                   platform::Quote(options.resultsFile).c_str(), reason.c_str());
      return 2;
    }
  }
  shell::titleDemo = options.demo;
  // A non-empty name makes the program play that replay in place of the title screen.
  shell::replayToWatch = options.replayFile;
  config.frameLimit = options.frames;
  config.dumpFrames = options.dumpFrames;
  config.dumpDir = options.dumpDir;
  config.recordFile = options.recordFile;
  // Without a seed, StartUp seeds the random numbers from the machine's time of day.
  config.seed = options.seed;

  std::unique_ptr<platform::Machine> machine;
  // A headless run skips this test, so a build without a window can still run that way.
  if (!options.headless && !platform::HasWindow()) {
    std::fprintf(stderr, "zelk: this build has no window; run it with --headless\n");
    return 2;
  }
  try {
    if (options.headless) {
      platform::HeadlessConfig headless;
      headless.wavFile = options.wavFile;
      machine = std::make_unique<platform::HeadlessMachine>(std::move(config), headless);
    } else {
      // Both branches move config into the machine, so every field has to be set before this point
      // and none read after it.
      machine = platform::OpenWindow(std::move(config), window);
    }
  } catch (const platform::RunFileError& e) {
    // The record or the sound file cannot be written.
    std::fprintf(stderr, "zelk: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelk: cannot open the game's window: %s\n(--headless runs without one)\n",
                 e.what());
    return 1;
  }
  platform::InstallSignalHandlers();
  // Online play starts before the game does: a port that cannot be had is
  // a message here, before any window opens.
  platform::SetMachine(machine.get());
  // Stays null when neither hosting nor joining, and the title loop then gets no connection.
  std::unique_ptr<net::Connection> online;
  try {
    if (options.host) online = net::Connection::Host(*options.host, options.inputDelay);
    if (options.join) online = net::Connection::Join(*options.join);
  } catch (const platform::NetError& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
    // The machine is destroyed on return, so the global pointer to it is cleared first.
    platform::SetMachine(nullptr);
    return 1;
  }
  shell::racesBeforeLeaving = options.races;
  // Main keeps ownership of the machine, while the connection is handed over and closed there
  // before the run's files are finished. A game that ends with 0 still gives 1 if one of those
  // files is not whole.
  return shell::RunProgramOn(*machine, options.autopilot, std::move(online));
}
