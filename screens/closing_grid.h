// The closing screen as a grid of text-console cells, and its rendering for
// a terminal: ANSI colours and the Unicode forms of the box and block
// characters, or the bare characters where colour is not wanted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zelk::screens {

constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_ROWS = 25;

// The 16 colours of the text console.
namespace console {
constexpr uint8_t BLACK = 0;
constexpr uint8_t BLUE = 1;
constexpr uint8_t GREEN = 2;
constexpr uint8_t CYAN = 3;
constexpr uint8_t RED = 4;
constexpr uint8_t MAGENTA = 5;
constexpr uint8_t BROWN = 6;
constexpr uint8_t LIGHT_GREY = 7;
constexpr uint8_t DARK_GREY = 8;
constexpr uint8_t LIGHT_BLUE = 9;
constexpr uint8_t LIGHT_GREEN = 10;
constexpr uint8_t LIGHT_CYAN = 11;
constexpr uint8_t LIGHT_RED = 12;
constexpr uint8_t LIGHT_MAGENTA = 13;
constexpr uint8_t YELLOW = 14;
constexpr uint8_t WHITE = 15;
}  // namespace console

struct ConsoleCell {
  uint8_t character = ' ';  // code page 437
  uint8_t foreground = console::LIGHT_GREY;
  uint8_t background = console::BLACK;
};

// Rows and columns count from 1, as on the console: cells[row - 1][column - 1].
struct ConsoleGrid {
  std::array<std::array<ConsoleCell, CONSOLE_COLUMNS>, CONSOLE_ROWS> cells{};
  ConsoleCell& At(int row, int column) { return cells[row - 1][column - 1]; }
  const ConsoleCell& At(int row, int column) const { return cells[row - 1][column - 1]; }
};

// The lines we put on the panel.
struct ClosingLines {
  std::string shadowNotice;                // row 22, exactly 57 characters
  std::string panelNotice;                 // row 4 from column 27, at most 45
  std::array<std::string, 10> leftColumn;  // rows 9..18 from column 14, at most 26 each
  std::array<std::string, 5> rightColumn;  // rows 9, 10, 16, 17, 18 from column 42, at most 30 each
};
const ClosingLines& ClosingScreenLines();

ConsoleGrid BuildClosingScreen();

// How the console shows text: in colour (ANSI codes) or not, and with the
// Unicode forms of the box and block characters or plain ASCII ones.
struct ConsoleStyle {
  bool colour = false;
  bool unicode = true;
};

// The grid as terminal output. With colour: clear and home first, colours
// as ANSI codes, attributes reset at the end. Either way the cursor ends at
// column 1 of row 25.
std::string RenderConsoleGrid(const ConsoleGrid& grid, ConsoleStyle style);

}  // namespace zelk::screens
