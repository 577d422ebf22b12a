// The autopilot in the driver's seat: which cars it drives, and its
// controls in their place each racing frame.
#include "core/settings.h"
#include "race/autopilot.h"

namespace zelk::race {
namespace {

bool engaged[3] = {false, false, false};

bool Drives(int k) { return engaged[k] && (k == 1 || core::gameSettings.players == 2); }

}  // namespace

bool AutopilotEngaged(int k) { return k >= 1 && k <= 2 && engaged[k]; }

void EngageAutopilot(bool car1, bool car2) {
  engaged[1] = car1;
  engaged[2] = car2;
}

void DriveByAutopilot(uint32_t frame, CarInput inputs[3]) {
  if (!Drives(1) && !Drives(2)) return;
  // A new race: the last one's plan goes, and the first decision, once the
  // first frame has run, plans this one.
  if (frame == 0) ForgetAutopilotPlan();
  for (int k = 1; k <= 2; ++k) {
    if (Drives(k)) inputs[k] = frame == 0 ? CarInput{} : DecideInput(k);
  }
}

}  // namespace zelk::race
