// Faults under the hiscore files: the ways through the game that touch
// them, small file systems of our own (mounted where the system lets us),
// and runs that end in a kill at a chosen step of a rewrite.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "hardening_fixture.h"
#include "platform/files/files.h"
#include "routes.h"

namespace zelk::testing {

using Steps = std::vector<DirectedMachine::Step>;

inline DirectedMachine::Step Then(Screen screen, uint64_t after, std::function<void(DirectedMachine&)> act) {
  return {screen, after, std::move(act)};
}

// Esc on the title: the closing screen, status 0.
inline DirectedMachine::Step QuitAtTitle(uint64_t after = 100) {
  return Press(Screen::Title, after, dev::KEY_ESC);
}

// H, the table, Space, Esc.
inline Steps ShowTableAndQuit() {
  return {Press(Screen::Title, TITLE_UP, dev::KEY_H), Press(Screen::Hiscores, 10, dev::KEY_SPACE),
          QuitAtTitle()};
}

// F2, Enter on the laps (the fourth line) for six, Esc: the options close
// and make sure the six-lap table exists.
inline Steps ChooseSixLapsAndQuit() {
  Steps steps = {Press(Screen::Title, TITLE_UP, dev::KEY_F2)};
  for (int i = 0; i < 3; ++i) steps.push_back(Press(Screen::Options, 6, dev::KEY_DOWN));
  steps.push_back(Press(Screen::Options, 6, dev::KEY_ENTER));
  steps.push_back(Press(Screen::Options, 6, dev::KEY_ESC));
  steps.push_back(QuitAtTitle());
  return steps;
}

// A race driven to its end, the statistics, `name` typed for the table,
// the table shown, Esc on the title.
inline Steps EnterTimeAndQuit(const std::string& name) {
  return {Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
          Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
          Then(Screen::NameEntry, 10, [name](DirectedMachine& m) { m.Type(name); }),
          Press(Screen::NameEntry, 5, dev::KEY_ENTER),
          Press(Screen::Hiscores, 10, dev::KEY_SPACE),
          QuitAtTitle()};
}

// A race driven to its end whose time finds no place: straight back to the
// title after the statistics.
inline Steps RaceWithoutEntryAndQuit() {
  return {Press(Screen::Title, TITLE_UP, dev::KEY_SPACE), Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
          QuitAtTitle()};
}

struct Played {
  int code = -1;
  bool allSteps = false;
  std::string console;
  std::string warnings;           // the machine's own lines ("zelk: ...")
  bool givenBack = false;         // at the end, all back as at power-on
  bool backBeforeReport = false;  // back before the console line was written
  std::string screens;
};

inline Played Play(Steps steps, bool autopilot) {
  platform::MachineConfig config = QuietConfig();
  config.frameLimit = 40000;
  DirectedMachine machine(std::move(steps), config);
  Played p;
  p.code = shell::RunProgramOn(machine, autopilot);
  p.allSteps = machine.AllStepsDone();
  p.console = machine.ConsoleCapture();
  p.warnings = machine.WarningCapture();
  p.givenBack = machine.MachineGivenBack() && gfx::BackgroundBuffer == nullptr;
  const auto& back = machine.AtTextMode();
  // An error before the graphics mode has nothing to give back but the timer.
  p.backBeforeReport = back.happened ? back.timerBack && back.keyboardBack && back.speakerOff &&
                                           back.consoleSoFar.find("Runtime error") == std::string::npos
                                     : p.givenBack;
  for (Screen s : machine.Seen())
    p.screens += std::string(p.screens.empty() ? "" : ", ") + soak::ScreenName(s);
  return p;
}

// The run-time error report of a hiscore file error.
inline std::string Report(int error, const std::string& file) {
  return "Runtime error " + std::to_string(error) + ": " + file + ": " + std::strerror(error) + "\n";
}

// A tmpfs of our own on `dir`, mounted while the object lives; only where
// the system lets us mount (as root).
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, const std::string& options) : dir_(dir) {
    fs::create_directories(dir);
    mounted_ = ::mount("zelk-test", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Takes every free block, so the next write finds the disk full.
  void Fill() const {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'F');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

inline void CopyDataInto(const fs::path& dir) {
  for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev"}) {
    fs::copy_file(GameDataDir() / name, dir / name, fs::copy_options::overwrite_existing);
  }
}

// Runs in `dir` for the length of a scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

}  // namespace zelk::testing
