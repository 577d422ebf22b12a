/*
 * Hands back what the run has taken and turns a fatal error into a thrown ProgramExit carrying the
 * code.
 */
#include "core/fatal.h"

#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "platform/faces/console.h"
#include "platform/faces/host.h"
#include "platform/faces/screen.h"

namespace zelk::core {

void ShutDown() {
  gfx::ReleaseBuffers();
  dev::RemoveKeyboard();
  dev::RemoveTimer();
  gfx::FreeGraphics();
  dev::SpeakerOff();
  if (platform::TheScreen().InGraphicsMode()) gfx::SetTextMode();
}

void FatalExit(const std::string& consoleLine, int code) {
  // Comes before the message, so the line is printed after graphics mode has been left.
  ShutDown();
  platform::TheConsole().ConsoleError(consoleLine + "\n");
  throw platform::ProgramExit{code};
}

}  // namespace zelk::core
