/*
 * Implements the window interface with SDL: a window is always available, and opening one creates
 * the machine.
 */
#include "platform/sdl/sdl_machine.h"
#include "platform/machine/window.h"

namespace zelk::platform {

bool HasWindow() { return true; }

std::unique_ptr<Machine> OpenWindow(MachineConfig config, WindowOptions window) {
  return CreateSdlMachine(std::move(config), window);
}

}  // namespace zelk::platform
