/*
 * Gives the machine callbacks that turn a pad's controls into the players' bound keys and tell it
 * whether a race, a demo or text entry is going on. The ordinary set has no demo callback; a
 * DemoPads object swaps in a set that has one for as long as it lives.
 */
#include "race/pad_bindings.h"

#include <cstdint>

#include "core/settings.h"
#include "platform/faces/keys.h"
#include "race/car.h"
#include "text/enter_text.h"

namespace zelk::race {
namespace {

// Read at the moment a pad's control moves, so a rebound key moves the
// control with it.
uint8_t ActionKey(int player, platform::PadAction action) {
  if (player < 1 || player > 2) return 0;
  const core::DrivingKeys& keys = core::gameSettings.keys[player];
  uint16_t key = 0;
  switch (action) {
    case platform::PadAction::Left:
      key = keys.left;
      break;
    case platform::PadAction::Right:
      key = keys.right;
      break;
    case platform::PadAction::Accelerate:
      key = keys.accelerate;
      break;
    case platform::PadAction::Brake:
      key = keys.brake;
      break;
    case platform::PadAction::Reverse:
      key = keys.reverse;
      break;
  }
  // Keeps the key within 0..127, the range KeyDown is read in: 200 would become 72.
  return static_cast<uint8_t>(key & 0x7F);
}

bool Racing() { return platform::TheKeys().Racing(); }

bool Demo() { return true; }

bool Typing() { return text::EnteringText(); }

}  // namespace

void RegisterPadBindings() { platform::TheKeys().SetPadBindings({&ActionKey, &Racing, nullptr, &Typing}); }

DemoPads::DemoPads() { platform::TheKeys().SetPadBindings({&ActionKey, &Racing, &Demo, &Typing}); }

// Puts back the ordinary set, not whichever was registered before.
DemoPads::~DemoPads() { RegisterPadBindings(); }

}  // namespace zelk::race
