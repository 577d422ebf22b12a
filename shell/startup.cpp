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
#include "platform/machine.h"
#include "race/car.h"
#include "race/pad_bindings.h"
#include "screens/closing_screen.h"
#include "shell/title_loop.h"
#include "shell/title_screen.h"

namespace zelk::shell {
namespace {

void Entry() {
  hiscore::BindHiscoreFile("hiscore1.dat");
  dev::InstallTimer(dev::TICK_RATE_HZ);
  core::gameSettings = core::GameSettings{};
  hiscore::EnsureHiscoreFile();
  StartUp();
  scrollerPosition = 0;
  core::statusCountdown = 0;
  core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
  core::LoadPicture("gfx.bin", gfx::SheetBuffer);
  core::ShowPicture(gfx::BackgroundBuffer);
  dev::ClearKeys();
  TitleLoop();
  gfx::FadeOut(gfx::shownPalette);
  ShutDown();
  screens::ShowClosingScreen();
}

}  // namespace

void StartUp() {
  platform::Machine& machine = platform::TheMachine();
  if (machine.FreeMemory() < core::MIN_FREE_MEMORY) {
    dev::RemoveTimer();
    core::FatalExit("För lite minne...", 1);
  }
  gfx::AllocateBuffers();
  if (!gfx::InitGraphics()) {
    dev::RemoveTimer();
    core::GiveMachineBack();
    throw platform::ProgramExit{1};
  }
  dev::InstallKeyboard();
  const auto& seed = machine.Config().seed;
  core::Randomize(seed ? *seed : machine.TimeOfDay());
  core::gameSettings.soundOn = true;
  race::SetDefaultKeys();
  race::RegisterPadBindings();
  BuildScroller();
}

void ShutDown() {
  gfx::ReleaseBuffers();
  dev::RemoveKeyboard();
  dev::RemoveTimer();
  gfx::FreeGraphics();
  dev::SpeakerOff();
  gfx::SetTextMode();
}

int RunProgram() {
  try {
    Entry();
    return 0;
  } catch (const platform::ProgramExit& exit) {
    core::GiveMachineBack();
    return exit.code;
  } catch (const std::bad_alloc&) {
    core::GiveMachineBack();
    platform::TheMachine().ConsoleWrite("För lite minne...\n");
    return 1;
  }
}

}  // namespace zelk::shell
