// The text screen left on the terminal when the game ends.
#pragma once

namespace zelk::screens {

void ShowClosingScreen();

}  // namespace zelk::screens
