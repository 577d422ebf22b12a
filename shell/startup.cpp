#include "shell/startup.h"

#include <new>

#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "platform/machine.h"
#include "race/car.h"
#include "race/pad_bindings.h"
#include "screens/closing_screen.h"
#include "shell/buffers.h"
#include "shell/pictures.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/title_loop.h"
#include "shell/title_screen.h"

namespace zelk::shell {
namespace {

void ReleaseBuffers() {
  delete[] BackgroundBuffer;
  BackgroundBuffer = nullptr;
  delete[] SheetBuffer;
  SheetBuffer = nullptr;
}

// Gives back whatever is still taken, in the shut-down order; safe to call
// at any point of the run and more than once.
void GiveMachineBack() {
  ReleaseBuffers();
  dev::RemoveKeyboard();
  dev::RemoveTimer();
  gfx::FreeGraphics();
  dev::SpeakerOff();
  if (platform::TheMachine().InGraphicsMode()) gfx::SetTextMode();
}

void Entry() {
  hiscore::BindHiscoreFile("hiscore1.dat");
  dev::InstallTimer(dev::TICK_RATE_HZ);
  gameSettings = GameSettings{};
  gameSettings.players = 1;
  gameSettings.laps = 3;
  gameSettings.trackNumber = 1;
  gameSettings.trackFileName = TrackFileNameFor(1);
  hiscore::EnsureHiscoreFile();
  StartUp();
  scrollerPosition = 0;
  statusCountdown = 0;
  gameSettings.lakrisOn = true;
  LoadPicture("ZELKburn.bin", BackgroundBuffer);
  LoadPicture("gfx.bin", SheetBuffer);
  ShowPicture(BackgroundBuffer);
  dev::ClearKeys();
  TitleLoop();
  gfx::FadeOut(shownPalette);
  ShutDown();
  screens::ShowClosingScreen();
}

}  // namespace

void StartUp() {
  platform::Machine& machine = platform::TheMachine();
  if (machine.FreeMemory() < MIN_FREE_MEMORY) {
    dev::RemoveTimer();
    FatalExit("För lite minne...", 1);
  }
  BackgroundBuffer = new uint8_t[TRACK_FILE_SIZE]();
  SheetBuffer = new uint8_t[PICTURE_SIZE]();
  if (!gfx::InitGraphics()) {
    dev::RemoveTimer();
    GiveMachineBack();
    throw platform::ProgramExit{1};
  }
  dev::InstallKeyboard();
  const auto& seed = machine.Config().seed;
  Randomize(seed ? *seed : machine.TimeOfDay());
  gameSettings.soundOn = true;
  race::SetDefaultKeys();
  race::RegisterPadBindings();
  BuildScroller();
}

void ShutDown() {
  ReleaseBuffers();
  dev::RemoveKeyboard();
  dev::RemoveTimer();
  gfx::FreeGraphics();
  dev::SpeakerOff();
  gfx::SetTextMode();
}

void FatalExit(const std::string& consoleLine, int code) {
  GiveMachineBack();
  platform::TheMachine().ConsoleWrite(consoleLine + "\n");
  throw platform::ProgramExit{code};
}

int RunProgram() {
  try {
    Entry();
    return 0;
  } catch (const platform::ProgramExit& exit) {
    GiveMachineBack();
    return exit.code;
  } catch (const std::bad_alloc&) {
    GiveMachineBack();
    platform::TheMachine().ConsoleWrite("För lite minne...\n");
    return 1;
  }
}

}  // namespace zelk::shell
