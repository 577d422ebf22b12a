// The title screen's bottom rows: the colour-coded scroller and the status
// line that shows a short message for 100 frames.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::shell {

constexpr int SCROLLER_Y = 191;
constexpr int STATUS_Y = 192;
constexpr int STATUS_FRAMES = 100;
constexpr int SCROLLER_CELLS = 4096;

struct ScrollerCell {
  uint8_t character;
  uint8_t colour;
};

// Index 1..4096; ended by a cell whose character is '#'.
extern ScrollerCell scrollerCells[SCROLLER_CELLS + 1];
extern int16_t scrollerPosition;
extern int16_t statusCountdown;

void BuildScroller();
void StepScroller();
void ShowStatus(const std::string& message, uint8_t colour);
void StepTitleAnimation();

}  // namespace zelk::shell
