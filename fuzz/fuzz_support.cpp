/*
 * Sets up what a fuzz target needs around one run of the game. EnterWorkFolder comes first, since
 * WriteFile resolves plain names against the folder it makes current. ReadGameFile reads from
 * ZELK_BINARY_DIR instead, so it does not see what WriteFile put in the folder.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/headless/headless_machine.h"
#include "shell/startup.h"

namespace zelk::fuzz {

void EnterWorkFolder() {
  static std::filesystem::path folder;
  // Filled once per process: a data file that one input overwrites stays changed for the next, so
  // a target must write it again each time.
  if (folder.empty()) {
    folder = std::filesystem::temp_directory_path() / ("zelk-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
      std::filesystem::copy_file(std::filesystem::path(ZELK_BINARY_DIR) / name, folder / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  std::filesystem::current_path(folder);
  for (const char* name : {"hiscore1.dat", "hiscore2.dat", "hiscore3.dat"}) std::remove(name);
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the caller goes on.
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadGameFile(const std::string& name, uint8_t* buffer, size_t size) {
  // Cleared first because a read that stops early, or a file that does not open, leaves the
  // remaining bytes untouched.
  std::memset(buffer, 0, size);
  std::ifstream(std::filesystem::path(ZELK_BINARY_DIR) / name, std::ios::binary)
      .read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
}

int RunGame(platform::MachineConfig config, bool autopilot) {
  config.echoConsole = false;
  // To look at what an input does: ZELK_FUZZ_DUMP_DIR=DIR ./x_fuzz INPUT
  // saves every 25th frame there.
  if (const char* dir = std::getenv("ZELK_FUZZ_DUMP_DIR")) {
    config.dumpDir = dir;
    // Frames 25, 50 and so on up to 20000, 800 in all.
    for (uint64_t f = 25; f <= 20000; f += 25) config.dumpFrames.push_back(f);
  }
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(std::move(config), headless);
  return shell::RunProgramOn(machine, autopilot);
}

}  // namespace zelk::fuzz
