/*
 * Supports the tests in two ways: it installs a headless machine inside the test process, and it
 * runs the real binary as a child through a shell. Temporary folders serve both, and because the
 * working folder belongs to the whole process, they must be destroyed in the reverse order of
 * their making.
 */
#include "headless_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace zelk::testing {

void HeadlessTest::Boot(platform::MachineConfig config, platform::HeadlessConfig headless) {
  // The global pointer is cleared before its machine is destroyed, and the old machine is gone
  // before the new one is built, so two never exist at once.
  platform::SetMachine(nullptr);
  machine_.reset();
  // These settings override whatever the caller passed.
  config.captureConsole = true;
  config.echoConsole = false;
  headless.watchdogSeconds = 0;
  machine_ = std::make_unique<platform::HeadlessMachine>(std::move(config), std::move(headless));
  platform::SetMachine(machine_.get());
}

void HeadlessTest::TearDown() {
  platform::SetMachine(nullptr);
  machine_.reset();
}

TempDir::TempDir() {
  previous_ = std::filesystem::current_path();
  std::random_device rd;
  // The process id and a random number keep test programs that run side by side out of each
  // other's folders.
  path_ = std::filesystem::temp_directory_path() /
          ("zelk-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // Errors go into ec and are ignored, since a destructor must not throw.
  std::error_code ec;
  // The process leaves the folder before it is deleted.
  std::filesystem::current_path(previous_, ec);
  // A test may have taken its own write permission away, which would make the removal fail.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

int TempFilesIn(const std::filesystem::path& folder) {
  int n = 0;
  std::error_code ec;
  // A missing folder gives an empty iteration through ec, so the count is 0.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    n += entry.path().filename().string().find(".tmp.") != std::string::npos;
  }
  return n;
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path GameDataDir() { return ZELK_BINARY_DIR; }

void TempDir::CopyGameData() const {
  for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
    const auto from = GameDataDir() / name;
    // Files that the build did not generate are skipped silently.
    if (std::filesystem::exists(from)) {
      std::filesystem::copy_file(from, path_ / name, std::filesystem::copy_options::overwrite_existing);
    }
  }
}

int RunHeadless(const std::string& args, const std::filesystem::path& dir, std::string* output,
                const std::string& environment) {
  // The four variables are unset before the given ones are added, so an inherited XDG folder
  // cannot override a test's HOME.
  const std::string env =
      environment.empty()
          ? ""
          : "env -u HOME -u ZELK_DATA_DIR -u XDG_DATA_HOME -u XDG_CONFIG_HOME " + environment + " ";
  // The folder changes only in the child shell; the test's own stays as it was.
  const std::string command = "cd '" + dir.string() + "' && " + env + "'" + std::string(ZELK_HEADLESS_EXE) +
                              "' --headless " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer{};
  std::string all;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) all.append(buffer.data(), n);
  // The output has been read to its end by now, so the child cannot hang on a full pipe while it
  // is waited for.
  const int status = pclose(pipe);
  if (output) *output = all;
  // Death by a signal is reported the way shells do: signal 6 gives 134.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zelk::testing
