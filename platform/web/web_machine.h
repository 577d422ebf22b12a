// The machine in a web page: the canvas, the page's keyboard and focus, the
// Gamepad API and Web Audio, through Emscripten. The game's waits call Idle
// as everywhere; here a wait that is early gives the browser its turn until
// its next display refresh (Asyncify unwinds the game's stack and rewinds it
// afterwards), so the game's code stays as it is.
#pragma once

#include <memory>

#include "platform/machine/machine.h"
#include "platform/machine/window.h"

namespace zelk::platform {

std::unique_ptr<Machine> CreateWebMachine(MachineConfig config, WindowOptions window);

}  // namespace zelk::platform
