// The game's window in a web build is the page.
#include "platform/web/web_machine.h"
#include "platform/machine/window.h"

namespace zelk::platform {

bool HasWindow() { return true; }

std::unique_ptr<Machine> OpenWindow(MachineConfig config, WindowOptions window) {
  return CreateWebMachine(std::move(config), window);
}

}  // namespace zelk::platform
