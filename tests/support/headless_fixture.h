// Test fixtures: a headless machine installed as the machine the game runs
// on, and a fresh temporary working folder for tests that touch files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless/headless_machine.h"
#include "quiet_machine.h"

namespace zelk::testing {

// A headless machine for one test; console output is captured, not printed.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(platform::MachineConfig{}); }
  void TearDown() override;
  // Replaces the machine with a new one made from `config` (console capture
  // and a quiet console are forced on).
  void Boot(platform::MachineConfig config, platform::HeadlessConfig headless = {});
  platform::HeadlessMachine& Machine() { return *machine_; }

 private:
  std::unique_ptr<platform::HeadlessMachine> machine_;
};

// Makes a new empty folder and changes into it; changes back and removes it
// when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  // Copies the generated data files (pictures, tracks) of the build here.
  void CopyGameData() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// How many temporary files of rewrites ("<name>.tmp.XXXXXX") lie in `folder`.
int TempFilesIn(const std::filesystem::path& folder);

// The whole of a file ("" when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

// Where the build put the generated data files.
std::filesystem::path GameDataDir();
// Runs the headless game binary with `args` in `dir`; returns its exit status
// and fills `output` with what it printed (stdout and stderr). `environment`
// ("HOME=/x ZELK_DATA_DIR=/y") replaces the variables that say where files
// go; without it the binary sees the environment of the tests.
int RunHeadless(const std::string& args, const std::filesystem::path& dir, std::string* output = nullptr,
                const std::string& environment = "");

}  // namespace zelk::testing
