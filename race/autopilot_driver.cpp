// Which cars the autopilot is to drive (drivers.cpp puts it at their wheel).
#include "race/autopilot.h"

namespace zelk::race {
namespace {

bool engaged[3] = {false, false, false};

}  // namespace

bool AutopilotEngaged(int k) { return k >= 1 && k <= 2 && engaged[k]; }

void EngageAutopilot(bool car1, bool car2) {
  engaged[1] = car1;
  engaged[2] = car2;
}

}  // namespace zelk::race
