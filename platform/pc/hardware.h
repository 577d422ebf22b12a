// The PC's fixed figures that the whole game shares: the interval timer's
// input clock and the 320x200 256-colour mode's screen and palette.
#pragma once

#include <cstdint>

namespace zelk::platform {

// The interval timer counts down at 1,193,181 clocks a second; the game's
// time is a count of these clocks.
constexpr uint64_t PIT_CLOCK_HZ = 1193181;

// The screen: 320x200 palette indices, pixel (x, y) at byte y * 320 + x.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
// 256 entries of red, green and blue, each 0..63.
constexpr int PALETTE_BYTES = 768;

}  // namespace zelk::platform
