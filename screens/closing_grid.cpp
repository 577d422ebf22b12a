/*
 * Builds the game's closing text screen and turns it into a string for a terminal.
 * BuildClosingScreen paints a grid of character and colour cells in layers, the backdrop, the
 * panel with its edges and shadow, then the text, and later cells replace earlier ones.
 * RenderConsoleGrid walks the finished grid row by row, with or without colour codes. Rows and
 * columns count from 1.
 */
#include "screens/closing_grid.h"

#include <string_view>

#include "platform/console/cp437.h"

namespace zelk::screens {
namespace {

using namespace console;

// Characters of code page 437, converted to Unicode or ASCII only when the grid is rendered.
constexpr uint8_t FULL_BLOCK = 219;
constexpr uint8_t UPPER_HALF = 223;
constexpr uint8_t LOWER_HALF = 220;
constexpr uint8_t LIGHT_SHADE = 176;
constexpr uint8_t RULE = 196;
constexpr uint8_t DIVIDER = 179;
constexpr uint8_t RULE_TEE = 194;

constexpr int TITLE_WIDTH = 57;
constexpr int TITLE_INDENT = 16;
constexpr std::string_view TITLE = "ZELK Racing Version 1.01";

// Both ends of a Fill range are painted. Fill does not clip, so its callers must stay within the
// grid; Write stops at the right edge.
struct Painter {
  ConsoleGrid& grid;

  void Fill(int row, int firstColumn, int lastColumn, uint8_t character, uint8_t fg, uint8_t bg) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      grid.At(row, column) = ConsoleCell{character, fg, bg};
    }
  }
  void Fill(int firstRow, int lastRow, int firstColumn, int lastColumn, uint8_t character, uint8_t fg,
            uint8_t bg) {
    for (int row = firstRow; row <= lastRow; ++row) Fill(row, firstColumn, lastColumn, character, fg, bg);
  }
  // Text from a column on, kept inside the screen.
  void Write(int row, int column, std::string_view text, uint8_t fg, uint8_t bg) {
    for (char c : text) {
      if (column > CONSOLE_COLUMNS) break;
      grid.At(row, column++) = ConsoleCell{static_cast<uint8_t>(c), fg, bg};
    }
  }
};

// Gives exactly `width` characters, cutting text that is too long. The title has 24, so an indent
// of 16 leaves 17 spaces after it to make 57. `indent` must not exceed `width`, or the difference
// would wrap to a huge size.
std::string Padded(std::string_view text, int indent, int width) {
  std::string line(static_cast<size_t>(indent), ' ');
  line.append(text.substr(0, static_cast<size_t>(width - indent)));
  line.resize(static_cast<size_t>(width), ' ');
  return line;
}

void PaintBackdropAndPanel(Painter& p) {
  p.Fill(1, 23, 1, 80, ' ', LIGHT_GREY, BLUE);
  for (int row : {4, 8, 12, 16, 20}) {
    p.Fill(row, 1, 7, RULE, LIGHT_BLUE, BLUE);
    p.Fill(row, 75, 80, RULE, LIGHT_BLUE, BLUE);
  }
  p.Fill(2, 21, 8, 72, ' ', BLACK, LIGHT_GREY);
  // White on the left and top against dark grey on the right and bottom makes the panel look
  // raised. These edges must follow the fill above, which would wipe them out.
  p.Fill(2, 21, 8, 8, FULL_BLOCK, WHITE, LIGHT_GREY);
  p.Fill(2, 9, 71, UPPER_HALF, WHITE, LIGHT_GREY);
  p.Fill(2, 21, 72, 72, FULL_BLOCK, DARK_GREY, LIGHT_GREY);
  p.Fill(21, 9, 71, LOWER_HALF, DARK_GREY, LIGHT_GREY);
  // The shadow lies to the right of the panel and below it, starting one row lower. Row 22 is left
  // open from column 13 to 69 for the shadow notice.
  p.Fill(3, 21, 73, 74, LIGHT_SHADE, DARK_GREY, BLACK);
  p.Fill(22, 10, 12, LIGHT_SHADE, DARK_GREY, BLACK);
  p.Fill(22, 70, 74, LIGHT_SHADE, DARK_GREY, BLACK);
}

void PaintLines(Painter& p, const ClosingLines& lines) {
  // 57 characters from column 13 end at 69, just filling the gap in the shadow.
  p.Write(22, 13, Padded(lines.shadowNotice, 0, TITLE_WIDTH), DARK_GREY, BLACK);
  p.Write(3, 12, Padded(TITLE, TITLE_INDENT, TITLE_WIDTH), WHITE, RED);
  p.Write(4, 27, lines.panelNotice, BLACK, LIGHT_GREY);
  p.Fill(8, 10, 70, RULE, BLACK, LIGHT_GREY);
  // Replaces one cell of the rule just drawn, where the divider below meets it.
  p.Fill(8, 40, 40, RULE_TEE, BLACK, LIGHT_GREY);
  p.Fill(9, 20, 40, 40, DIVIDER, BLACK, LIGHT_GREY);
  for (int i = 0; i < 10; ++i) p.Write(9 + i, 14, lines.leftColumn[i], BLACK, LIGHT_GREY);
  // The first two lines sit at the top of the column and the last three at its foot, with rows 11
  // to 15 empty between.
  constexpr int kRightRows[5] = {9, 10, 16, 17, 18};
  for (int i = 0; i < 5; ++i) p.Write(kRightRows[i], 42, lines.rightColumn[i], BLACK, LIGHT_GREY);
  p.Fill(24, 25, 1, 80, ' ', LIGHT_GREY, BLACK);
}

// The console's colour order (blue first) against ANSI's (red first).
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours from 8 up are the bright ones. Foreground 12 has the low bits 4, which map to 1, giving
// 91; background 1 maps to 4, giving 44.
std::string ColourCode(uint8_t fg, uint8_t bg) {
  const int fgCode = (fg < 8 ? 30 : 90) + kAnsiOrder[fg & 7];
  const int bgCode = (bg < 8 ? 40 : 100) + kAnsiOrder[bg & 7];
  return "\x1b[" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

}  // namespace

const ClosingLines& ClosingScreenLines() {
  static const ClosingLines kLines{
      "Thanks for playing ZELK Racing! See you on the track.",
      "A top-down car race for one or two players",
      {
          "Keys on the title screen:",
          "  Space  start a race",
          "  F1     help",
          "  F2     options and keys",
          "  H      best times",
          "  +/-    sound on or off",
          "  Esc    quit",
          "Red:    A gas, S/F steer,",
          "        Z brake, X reverse",
          "Yellow: Ctrl, arrows, Alt",
      },
      {
          "Race the clock for 3, 6 or 9",
          "laps on one of three tracks.",
          "Touch every checkpoint, then",
          "cross the line for a lap.",
          "The ten best times are kept.",
      },
  };
  return kLines;
}

ConsoleGrid BuildClosingScreen() {
  ConsoleGrid grid;
  Painter painter{grid};
  PaintBackdropAndPanel(painter);
  PaintLines(painter, ClosingScreenLines());
  return grid;
}

std::string RenderConsoleGrid(const ConsoleGrid& grid, ConsoleStyle style) {
  const bool withColour = style.colour;
  std::string out;
  if (withColour) out += "\x1b[0m\x1b[2J\x1b[H";
  // No cell has colour -1, so the first one always writes its colour code; after that a code is
  // written only when a colour changes.
  int fg = -1;
  int bg = -1;
  for (int row = 1; row <= CONSOLE_ROWS; ++row) {
    // Without colour the last row is blank anyway: the cursor just goes
    // to its start.
    if (row == CONSOLE_ROWS && !withColour) break;
    for (int column = 1; column <= CONSOLE_COLUMNS; ++column) {
      const ConsoleCell& cell = grid.At(row, column);
      if (withColour && (cell.foreground != fg || cell.background != bg)) {
        fg = cell.foreground;
        bg = cell.background;
        out += ColourCode(cell.foreground, cell.background);
      }
      if (style.unicode) {
        out += platform::Utf8FromCp437(cell.character);
      } else {
        out += platform::AsciiFromCp437(cell.character);
      }
    }
    // No newline follows the last row, as it would scroll a terminal of just that height.
    if (row < CONSOLE_ROWS) out += '\n';
  }
  // Resets the colours so that they do not carry over into whatever is printed next.
  if (withColour) out += "\x1b[0m\r";
  return out;
}

}  // namespace zelk::screens
