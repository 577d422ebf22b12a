// The status line on the title screen's bottom rows: a short message that
// stays for 100 frames, shown by any screen that reports to the player.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::core {

constexpr int STATUS_Y = 192;
constexpr int STATUS_FRAMES = 100;
// The 8-pixel strips the status line and the scroller are drawn in.
constexpr int STRIP_ROWS = 8;

// Frames the message has left; 0 when it is due to go, -1 when none shows.
extern int16_t statusCountdown;

// Puts the title picture back over the 8 rows from `top`.
void RestoreStrip(int top);
void ShowStatus(const std::string& message, uint8_t colour);

}  // namespace zelk::core
