// The title screen's bottom rows: the colour-coded scroller, and the
// animation that runs it and takes the status line away when it is due.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::shell {

constexpr int SCROLLER_Y = 191;
constexpr int SCROLLER_CELLS = 4096;

struct ScrollerCell {
  uint8_t character;
  uint8_t colour;
};

// Index 1..4096; ended by a cell whose character is '#'.
extern ScrollerCell scrollerCells[SCROLLER_CELLS + 1];
extern int16_t scrollerPosition;

void BuildScroller();
void StepScroller();
void StepTitleAnimation();

}  // namespace zelk::shell
