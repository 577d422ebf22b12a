#include "screens/closing_screen.h"

#include <cstdlib>

#include "platform/machine.h"
#include "screens/closing_grid.h"

namespace zelk::screens {
namespace {

// Colour only for a terminal, and not when the user asked for none.
bool WantColour(const platform::Machine& machine) {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') return false;
  return machine.ConsoleIsTerminal();
}

}  // namespace

void ShowClosingScreen() {
  platform::Machine& machine = platform::TheMachine();
  machine.ConsoleWrite(RenderConsoleGrid(BuildClosingScreen(), WantColour(machine)));
}

}  // namespace zelk::screens
