// Rebinding a player's five driving keys.
#pragma once

#include <cstdint>

namespace zelk::screens {

void SetupKeys(int16_t player);
// Draws the key's name at (140, y) if it can be bound; false otherwise.
bool DrawKeyName(int16_t y, uint8_t scanCode);

}  // namespace zelk::screens
