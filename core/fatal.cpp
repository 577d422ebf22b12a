#include "core/fatal.h"

#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/machine/machine.h"

namespace zelk::core {

void ShutDown() {
  gfx::ReleaseBuffers();
  dev::RemoveKeyboard();
  dev::RemoveTimer();
  gfx::FreeGraphics();
  dev::SpeakerOff();
  if (platform::TheMachine().InGraphicsMode()) gfx::SetTextMode();
}

void FatalExit(const std::string& consoleLine, int code) {
  ShutDown();
  platform::TheMachine().ConsoleError(consoleLine + "\n");
  throw platform::ProgramExit{code};
}

}  // namespace zelk::core
