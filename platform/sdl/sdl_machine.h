// The machine in a real window: SDL2 video, keyboard, gamepads and audio.
#pragma once

#include <memory>

#include "platform/machine/machine.h"
#include "platform/machine/window.h"

namespace zelk::platform {

// Creates the window backend. The window itself opens when the game switches
// to the graphics mode. Throws std::runtime_error when SDL cannot start.
std::unique_ptr<Machine> CreateSdlMachine(MachineConfig config, WindowOptions window);

}  // namespace zelk::platform
