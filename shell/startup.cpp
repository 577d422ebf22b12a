#include "shell/startup.h"

#include <new>

#include "core/fatal.h"
#include "core/pictures.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/status_line.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "net/connection.h"
#include "platform/machine/machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/pad_bindings.h"
#include "race/results_file.h"
#include "race/rival.h"
#include "replay/replays.h"
#include "screens/closing_screen.h"
#include "screens/key_hint.h"
#include "settings/settings_file.h"
#include "shell/title_loop.h"
#include "shell/title_screen.h"

namespace zelk::shell {

std::string replayToWatch;

namespace {

// `zelk --replay FILE`: a file that cannot be played is refused before the
// window opens; one that can is watched with its statistics, in place of
// the title screen, and the program ends without the closing screen.
void WatchOnly() {
  dev::InstallTimer(dev::TICK_RATE_HZ);
  core::ResetGameSettings();
  if (const std::string refused = replay::CheckReplayFile(replayToWatch); !refused.empty()) {
    platform::TheMachine().ConsoleError(refused + "\n");
    throw platform::ProgramExit{1};
  }
  StartUp();
  settings::ApplySettings();
  core::LoadPicture("gfx.bin", gfx::SheetBuffer);
  const int code = replay::WatchReplayFile(replayToWatch);
  gfx::FadeOut(gfx::shownPalette);
  core::ShutDown();
  if (code != 0) throw platform::ProgramExit{code};
}

void Entry(net::Connection* online) {
  if (!replayToWatch.empty()) {
    WatchOnly();
    return;
  }
  hiscore::BindHiscoreFile("hiscore1.dat");
  dev::InstallTimer(dev::TICK_RATE_HZ);
  core::ResetGameSettings();
  hiscore::RefuseTablesThatAreNotFiles();
  hiscore::EnsureHiscoreFile();
  StartUp();
  scrollerPosition = 0;
  core::statusCountdown = 0;
  // The kept settings over the defaults just set (none unless the entry
  // opened them).
  settings::ApplySettings();
  core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
  core::LoadPicture("gfx.bin", gfx::SheetBuffer);
  core::ShowPicture(gfx::BackgroundBuffer);
  dev::ClearKeys();
  {
    const replay::ReplaysConnected replays;
    const screens::KeyHintConnected keyHint;
    TitleLoop(online);
  }
  gfx::FadeOut(gfx::shownPalette);
  core::ShutDown();
  screens::ShowClosingScreen();
}

}  // namespace

void StartUp() {
  platform::Machine& machine = platform::TheMachine();
  if (machine.FreeMemory() < core::MIN_FREE_MEMORY) core::FatalExit("För lite minne...", 1);
  gfx::AllocateBuffers();
  // Too little memory for the textures: out without a message (the way out
  // gives the machine back).
  if (!gfx::InitGraphics()) throw platform::ProgramExit{1};
  dev::InstallKeyboard();
  const auto& seed = machine.Config().seed;
  core::Randomize(seed ? *seed : machine.TimeOfDay());
  race::SetDefaultKeys();
  race::ResetRivals();
  race::RegisterPadBindings();
  BuildScroller();
}

int RunProgram(net::Connection* online) {
  try {
    Entry(online);
    return 0;
  } catch (const platform::ProgramExit& exit) {
    // The window closed, a signal, the frame limit, or a fatal error that
    // has given the machine back already.
    core::ShutDown();
    return exit.code;
  } catch (const std::bad_alloc&) {
    core::ShutDown();
    platform::TheMachine().ConsoleError("För lite minne...\n");
    return 1;
  }
}

int RunProgramOn(platform::Machine& machine, bool autopilot, std::unique_ptr<net::Connection> online) {
  platform::SetMachine(&machine);
  if (autopilot) race::EngageAutopilot(true, true);
  const int code = RunProgram(online.get());
  if (autopilot) race::EngageAutopilot(false, false);
  // The other player hears goodbye, whichever way the game ended.
  online.reset();
  // A results line the run ended before reporting (in the race's results)
  // is told now. A file the run wrote that is not whole on disk is a failed
  // run.
  race::ReportResultsFileFailure();
  const bool filesWhole = machine.FinishRun();
  platform::SetMachine(nullptr);
  return code == 0 && !filesWhole ? 1 : code;
}

}  // namespace zelk::shell
