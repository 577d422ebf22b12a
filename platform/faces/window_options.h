// How the player wants the window: the settings keep it, the command line
// may change it for a run, and the program's entry hands it to the window.
#pragma once

namespace zelk::platform {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;              // 0: the largest size that fits the desktop
  bool squarePixels = false;  // false: the 4:3 shape of a VGA monitor
  bool pauseOnFocusLoss = true;
};

}  // namespace zelk::platform
