// Shared by the fuzz targets: a private working folder with the game's data
// files, and whole runs of the game on a headless machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace zelk::fuzz {

// Makes (once) and enters a private working folder holding the generated
// data files; hiscore files are removed so every run starts alike.
void EnterWorkFolder();
void WriteFile(const std::string& name, const uint8_t* data, size_t size);
// The first `size` bytes of a generated data file (zeros where it is short).
void ReadGameFile(const std::string& name, uint8_t* buffer, size_t size);
// Runs the whole program headless with `config` (with the autopilot at the
// wheel of both cars if asked); returns its exit code.
int RunGame(platform::MachineConfig config, bool autopilot = false);

}  // namespace zelk::fuzz
