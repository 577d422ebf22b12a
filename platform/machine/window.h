// The game's window, as the program's entry asks for it: which backend
// stands behind it is chosen when the program is linked (the SDL2 window, or
// none in a build without it).
#pragma once

#include <memory>

#include "platform/faces/window_options.h"
#include "platform/machine/machine.h"

namespace zelk::platform {

// False in a build that has no window (it runs headless only).
bool HasWindow();
// Creates the window machine. The window itself opens when the game switches
// to the graphics mode. Throws std::runtime_error when it cannot start.
std::unique_ptr<Machine> OpenWindow(MachineConfig config, WindowOptions window);

}  // namespace zelk::platform
