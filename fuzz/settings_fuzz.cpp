// Settings files of any content through what the game does with them: the
// reader, the warnings, the settings put into the game after the start-up's
// defaults, and the file the game then writes. Every value in the game must
// be one the setting can take, and what the game writes must read back
// without a warning and give the same file again; anything else is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fuzz_support.h"
#include "hiscore/hiscore_file.h"
#include "platform/headless/headless_machine.h"
#include "race/car.h"
#include "settings/ini_text.h"
#include "settings/settings_file.h"

using namespace zelk;

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings fuzz: %s\n", what);
  std::abort();
}

void StartGame() {
  core::gameSettings = core::GameSettings{};
  race::SetDefaultKeys();
  hiscore::BindHiscoreFile("hiscore1.dat");
  settings::ApplySettings();
}

void CheckGame() {
  const core::GameSettings& g = core::gameSettings;
  Check(g.trackNumber >= 1 && g.trackNumber <= 3, "track");
  Check(g.laps == 3 || g.laps == 6 || g.laps == 9, "laps");
  Check(g.players == 1 || g.players == 2, "players");
  Check(g.trackFileName == core::TrackFileNameFor(g.trackNumber), "track file");
  Check(hiscore::hiscoreFile == hiscore::HiscoreFileNameFor(g.laps), "hiscore file");
  Check(settings::window.scale >= 0 && settings::window.scale <= 16, "scale");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The reader alone: every line is an entry, damaged or not counted.
  const settings::IniText ini = settings::ParseIni(text);
  for (const auto& e : ini.entries) Check(e.line >= 1 && !e.name.empty(), "entry");
  for (const auto& p : ini.damaged) Check(p.line >= 1 && settings::Printable(p.text).size() <= 63, "damaged");

  platform::MachineConfig config;
  config.captureConsole = true;
  config.echoConsole = false;
  platform::HeadlessMachine machine(config, {});
  platform::SetMachine(&machine);
  fuzz::WriteFile("settings.ini", data, size);
  settings::OpenSettings("settings.ini", true, {});
  StartGame();
  CheckGame();
  settings::SaveSettings();
  const std::string written = settings::SettingsText();

  // Read back: not a word, and the same file.
  Check(settings::OpenSettings("settings.ini", true, {}).empty(), "the game's own file warns");
  StartGame();
  CheckGame();
  Check(settings::SettingsText() == written, "the game's own file reads back otherwise");
  settings::CloseSettings();
  platform::SetMachine(nullptr);
  return 0;
}
