#include "screens/closing_screen.h"

#include "platform/machine/machine.h"
#include "screens/closing_grid.h"

namespace zelk::screens {

void ShowClosingScreen() {
  platform::Machine& machine = platform::TheMachine();
  const ConsoleStyle style{machine.ConsoleShowsColour(), machine.ConsoleSpeaksUtf8()};
  machine.ConsoleWrite(RenderConsoleGrid(BuildClosingScreen(), style));
}

}  // namespace zelk::screens
