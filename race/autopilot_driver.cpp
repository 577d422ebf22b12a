// Which cars the autopilot is to drive (drivers.cpp puts it at their wheel):
// the settings say so, and each race's set-up keeps what they said.
#include "core/settings.h"
#include "race/autopilot.h"

namespace zelk::race {

bool AutopilotEngaged(int k) { return (k == 1 || k == 2) && core::gameSettings.autopilot[k]; }

void EngageAutopilot(bool car1, bool car2) {
  core::gameSettings.autopilot[1] = car1;
  core::gameSettings.autopilot[2] = car2;
}

}  // namespace zelk::race
