// The window of a build made without one: the program runs headless only.
#include <stdexcept>

#include "platform/machine/window.h"

namespace zelk::platform {

bool HasWindow() { return false; }

std::unique_ptr<Machine> OpenWindow(MachineConfig, WindowOptions) {
  throw std::runtime_error("this build has no window");
}

}  // namespace zelk::platform
