// The autopilot at the keyboard: from the display's retrace it presses and
// releases the cars' keys, so the game sees them as any player's keys.
#include <cstdint>

#include "platform/machine.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/race_loop.h"
#include "core/settings.h"

namespace zelk::race {
namespace {

// Bit 7 set marks a key coming up: code 0x1E goes down as 0x1E and is released as 0x9E.
constexpr uint8_t RELEASE = 0x80;

bool engaged[3] = {false, false, false};
// The key states last injected for each car, indexed by car number; Press compares against them.
AutopilotKeys held[3];
bool planned = false;

// Injects a code only when the wanted state differs from the held one, so a key kept down over
// many frames is sent once.
void Press(uint16_t key, bool want, bool& have) {
  if (want == have) return;
  const uint8_t code = static_cast<uint8_t>(key & 0x7F);
  platform::TheMachine().InjectKey(want ? code : static_cast<uint8_t>(code | RELEASE));
  have = want;
}

void Hold(int k, const AutopilotKeys& want) {
  const Car& c = cars[k];
  AutopilotKeys& have = held[k];
  Press(c.keyLeft, want.left, have.left);
  Press(c.keyRight, want.right, have.right);
  Press(c.keyAccelerate, want.accelerate, have.accelerate);
  Press(c.keyBrake, want.brake, have.brake);
  Press(c.keyReverse, want.reverse, have.reverse);
}

bool Drives(int k) { return engaged[k] && (k == 1 || core::gameSettings.players == 2); }

void OnRetrace(uint64_t) {
  if (!racing) {
    // Empty keys release whatever is still held when a race ends.
    for (int k = 1; k <= 2; ++k) Hold(k, AutopilotKeys{});
    // Makes the first retrace of the next race plan again.
    planned = false;
    return;
  }
  if (!planned) {
    PrepareAutopilot();
    planned = true;
  }
  // A car not driven here wants no keys, and as none are held for it, nothing is injected over its
  // player's own.
  for (int k = 1; k <= 2; ++k) Hold(k, Drives(k) ? DecideKeys(k) : AutopilotKeys{});
}

}  // namespace

void EngageAutopilot(bool car1, bool car2) {
  engaged[1] = car1;
  engaged[2] = car2;
  held[1] = held[2] = AutopilotKeys{};
  planned = false;
  platform::TheMachine().SetRetraceHook(car1 || car2 ? &OnRetrace : nullptr);
}

}  // namespace zelk::race
