// The machine in a real window: SDL2 video, keyboard, gamepads and audio.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace zelk::platform {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;              // 0: the largest size that fits the desktop
  bool squarePixels = false;  // false: the 4:3 shape of a VGA monitor
  bool pauseOnFocusLoss = true;
};

// Creates the window backend. The window itself opens when the game switches
// to the graphics mode. Throws std::runtime_error when SDL cannot start.
std::unique_ptr<Machine> CreateSdlMachine(MachineConfig config, WindowOptions window);

}  // namespace zelk::platform
