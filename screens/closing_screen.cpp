/*
 * Asks the console whether it shows colour and UTF-8, then writes the closing grid as one string
 * rendered to suit.
 */
#include "screens/closing_screen.h"

#include "platform/faces/console.h"
#include "screens/closing_grid.h"

namespace zelk::screens {

void ShowClosingScreen() {
  platform::ConsoleFace& console = platform::TheConsole();
  const ConsoleStyle style{console.ConsoleShowsColour(), console.ConsoleSpeaksUtf8()};
  console.ConsoleWrite(RenderConsoleGrid(BuildClosingScreen(), style));
}

}  // namespace zelk::screens
