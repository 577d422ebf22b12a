#include "shell/title_screen.h"

#include "core/status_line.h"
#include "gfx/screen.h"
#include "shell/scroller_text.h"
#include "text/draw_text.h"

namespace zelk::shell {

using core::RestoreStrip;
using core::STATUS_Y;
using core::statusCountdown;

namespace {

constexpr uint8_t FIRST_COLOUR = 255;
constexpr int CELL_PITCH = 8;
// The last x at which a whole cell still fits on the screen.
constexpr int LAST_CELL_X = gfx::SCREEN_WIDTH - CELL_PITCH;

// A cell past the array reads as the end mark.
const ScrollerCell& Cell(int index) {
  static const ScrollerCell kEnd{SCROLLER_END_MARK, 0};
  return index >= 1 && index <= SCROLLER_CELLS ? scrollerCells[index] : kEnd;
}

// Reads a colour code whose '%' is at k; returns the position after its
// closing quote and sets `colour`.
size_t ReadColourCode(std::string_view piece, size_t k, uint8_t& colour) {
  while (k < piece.size() && piece[k] != '"') ++k;
  ++k;
  uint16_t number = 0;
  for (; k < piece.size() && piece[k] != '"'; ++k) {
    number = static_cast<uint16_t>(number * 10 + (piece[k] - '0'));
  }
  colour = static_cast<uint8_t>(number & 0xFF);
  return k + 1;
}

}  // namespace

ScrollerCell scrollerCells[SCROLLER_CELLS + 1];
int16_t scrollerPosition = 0;

int BuildScrollerFrom(std::initializer_list<std::string_view> pieces) {
  uint8_t colour = FIRST_COLOUR;
  int i = 1;
  for (std::string_view piece : pieces) {
    size_t k = 0;
    while (k < piece.size() && i <= SCROLLER_CELLS) {
      if (piece[k] == '%') k = ReadColourCode(piece, k, colour);
      if (k >= piece.size()) break;  // a code with nothing after it
      scrollerCells[i++] = ScrollerCell{static_cast<uint8_t>(piece[k]), colour};
      ++k;
    }
  }
  const int cells = i - 1;
  for (int n = 0; n < SCROLLER_TRAILING_BLANKS && i <= SCROLLER_CELLS; ++n) {
    scrollerCells[i++] = ScrollerCell{' ', colour};
  }
  if (i <= SCROLLER_CELLS) scrollerCells[i] = ScrollerCell{SCROLLER_END_MARK, colour};
  return cells + SCROLLER_TRAILING_BLANKS;
}

void BuildScroller() { BuildScrollerFrom({scrollerSource[0], scrollerSource[1]}); }

void StepScroller() {
  RestoreStrip(SCROLLER_Y);
  // The text has moved P pixels in from the right edge. Cells that have
  // gone past the left edge are skipped; the first one drawn sits at x 0..7.
  int x = gfx::SCREEN_WIDTH - scrollerPosition;
  int a = 1;
  if (x < 0) {
    const int d = -x;
    a = d / CELL_PITCH + 2;
    x = CELL_PITCH - d % CELL_PITCH;
  }
  for (; x <= LAST_CELL_X; ++a, x += CELL_PITCH) {
    text::DrawChar(x, SCROLLER_Y, Cell(a).colour, Cell(a).character);
  }
  // Once the end mark comes due, the strip is all blanks: start over.
  if (Cell(a).character == SCROLLER_END_MARK) scrollerPosition = 0;
  ++scrollerPosition;
}

void StepTitleAnimation() {
  if (statusCountdown < 0) StepScroller();
  if (statusCountdown == 0) {
    RestoreStrip(STATUS_Y);
    statusCountdown = -1;
  }
  if (statusCountdown > 0) --statusCountdown;
}

}  // namespace zelk::shell
