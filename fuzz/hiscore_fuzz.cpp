// Hiscore files of any length and content, through what the game does with
// them: the start-up's check that the file exists, reading the table, the
// test whether a race time qualifies, the new entry in the tenth place, the
// sort, and the hiscore screen drawn from the file. A table the game has
// written is always whole, sorted and holds the new time; anything else is
// a crash here.
//
// Bytes: the laps (which of the three files), the race time in ticks, the
// name's length and characters, then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "hiscore/hiscore_screen.h"
#include "hiscore/real48.h"
#include "platform/headless/headless_machine.h"
#include "gfx/buffers.h"
#include "core/settings.h"

using namespace zelk;

namespace {

constexpr size_t MAX_NAME = 40;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "hiscore fuzz: %s\n", what);
  std::abort();
}

std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a stored time reads back as.
double Stored(double seconds) {
  uint8_t real[hiscore::REAL48_SIZE];
  hiscore::EncodeReal48(seconds, real);
  return hiscore::DecodeReal48(real);
}

void CheckWorkingArrays(const std::vector<uint8_t>& file, int read) {
  const size_t whole = file.size() / hiscore::HISCORE_RECORD_SIZE;
  Check(read == static_cast<int>(std::min<size_t>(whole, hiscore::HISCORE_ENTRIES)), "entries read");
  const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(file, hiscore::HISCORE_ENTRIES);
  for (int i = 1; i <= read; ++i) {
    Check(hiscore::hiscoreNames[i] == table[i - 1].name, "name read");
    Check(hiscore::hiscoreTimes[i] == table[i - 1].seconds, "time read");
  }
}

// After the entry and the sort: whole records, at most ten, ascending, and
// the new time among them under its name.
void CheckStoredTable(size_t entriesBefore, bool entered, const std::string& name, double seconds) {
  const std::vector<uint8_t> file = FileBytes(hiscore::hiscoreFile);
  Check(file.size() % hiscore::HISCORE_RECORD_SIZE == 0, "whole records");
  const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(file, 1000);
  const size_t expected = std::min<size_t>(entriesBefore + (entered ? 1 : 0), hiscore::HISCORE_ENTRIES);
  Check(table.size() == expected, "number of entries");
  for (size_t i = 1; i < table.size(); ++i) Check(table[i - 1].seconds <= table[i].seconds, "ascending");
  if (!entered) return;
  bool found = false;
  for (const hiscore::HiscoreEntry& e : table) found |= e.name == name && e.seconds == Stored(seconds);
  Check(found, "the new entry is in the table");
}

void ShowTable() {
  // Space held and let go: the screen shows the table, waits and wipes it.
  fuzz::ScriptBuilder script;
  script.Tap(3, dev::KEY_SPACE);
  platform::MachineConfig config;
  config.input = script.Build();
  config.echoConsole = false;
  config.frameLimit = 200;
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(std::move(config), headless);
  platform::SetMachine(&machine);
  std::vector<uint8_t> background(gfx::TRACK_FILE_SIZE, 7);
  gfx::BackgroundBuffer = background.data();
  machine.EnterGraphicsMode();
  dev::InstallKeyboard();
  try {
    hiscore::ShowHiscores();
  } catch (const platform::ProgramExit&) {
    Check(false, "the hiscore screen ended the program");
  }
  dev::RemoveKeyboard();
  gfx::BackgroundBuffer = nullptr;
  platform::SetMachine(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzBytes bytes(data, size);
  const int laps = 3 * (1 + bytes.Byte() % 3);
  const double seconds = bytes.Word() / 100.0;
  const std::vector<uint8_t> nameBytes = bytes.Take(bytes.Byte() % (MAX_NAME + 1));
  const std::string name(nameBytes.begin(), nameBytes.end());
  const std::vector<uint8_t> file = bytes.Rest();

  fuzz::EnterWorkFolder();
  core::gameSettings = core::GameSettings{};
  core::gameSettings.laps = static_cast<int16_t>(laps);
  hiscore::BindHiscoreFile(hiscore::HiscoreFileNameFor(laps));
  fuzz::WriteFile(hiscore::hiscoreFile, file.data(), file.size());

  platform::MachineConfig config;
  config.echoConsole = false;
  platform::HeadlessMachine machine(std::move(config), platform::HeadlessConfig{"", 0, 0});
  platform::SetMachine(&machine);
  try {
    hiscore::EnsureHiscoreFile();
    Check(FileBytes(hiscore::hiscoreFile) == file, "an existing file is kept as it is");
    const int read = hiscore::ReadHiscores();
    CheckWorkingArrays(file, read);
    const bool entered = hiscore::Qualifies(seconds, read);
    if (entered) hiscore::ReplaceTenthHiscore(name, seconds);
    hiscore::SortHiscoreFile();
    CheckStoredTable(file.size() / hiscore::HISCORE_RECORD_SIZE, entered, name, seconds);
  } catch (const platform::ProgramExit&) {
    Check(false, "a file operation ended the program");
  }
  platform::SetMachine(nullptr);
  ShowTable();
  return 0;
}
