/*
 * Checks the closing screen in three stages: the grid of cells that BuildClosingScreen makes, the
 * text RenderConsoleGrid turns it into with and without colour, and what ShowClosingScreen sends
 * to the console. Rows and columns count from 1, and ranges include both ends. The grid holds code
 * page 437 characters, one to a cell, so text read from it goes through Utf8FromCp437 before it is
 * compared with rendered output.
 */
#include "screens/closing_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/console/cp437.h"
#include "screens/closing_grid.h"

namespace zelk {
namespace {

using namespace screens::console;
using screens::ConsoleCell;
using screens::ConsoleGrid;

// A rectangle of cells that share one background, one foreground and, unless character is -1, one
// character.
struct Region {
  int firstRow, lastRow, firstColumn, lastColumn;
  int character;  // -1: any (a text line)
  uint8_t fg, bg;
};

// Blank cells: their foreground does not show, only the background counts.
void ExpectRegion(const ConsoleGrid& grid, const Region& r) {
  for (int row = r.firstRow; row <= r.lastRow; ++row) {
    for (int column = r.firstColumn; column <= r.lastColumn; ++column) {
      const ConsoleCell& cell = grid.At(row, column);
      if (r.character >= 0) {
        EXPECT_EQ(cell.character, r.character) << row << "," << column;
      }
      if (cell.character != ' ') {
        EXPECT_EQ(cell.foreground, r.fg) << row << "," << column;
      }
      EXPECT_EQ(cell.background, r.bg) << row << "," << column;
    }
  }
}

// A last column one before the first gives "", so the checks below also hold for an empty line.
std::string RowText(const ConsoleGrid& grid, int row, int firstColumn, int lastColumn) {
  std::string text;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    text += static_cast<char>(grid.At(row, column).character);
  }
  return text;
}

TEST(ClosingScreen, RegionsAreWhereTheyBelong) {
  const ConsoleGrid grid = screens::BuildClosingScreen();
  // The box fills rows 2 to 21 and columns 8 to 72. Its shadow lies one row down and two columns
  // right: columns 73 and 74 from row 3 on, and row 22 from column 10 to 74, with a notice written
  // into it.
  const Region regions[] = {
      {1, 1, 1, 80, ' ', LIGHT_GREY, BLUE},    {23, 23, 1, 80, ' ', LIGHT_GREY, BLUE},
      {2, 21, 1, 7, -1, LIGHT_BLUE, BLUE},     {2, 21, 75, 80, -1, LIGHT_BLUE, BLUE},
      {22, 22, 1, 9, ' ', LIGHT_GREY, BLUE},   {22, 22, 75, 80, ' ', LIGHT_GREY, BLUE},
      {2, 2, 8, 8, 219, WHITE, LIGHT_GREY},    {2, 2, 9, 71, 223, WHITE, LIGHT_GREY},
      {3, 20, 8, 8, 219, WHITE, LIGHT_GREY},   {2, 21, 72, 72, 219, DARK_GREY, LIGHT_GREY},
      {21, 21, 8, 8, 219, WHITE, LIGHT_GREY},  {21, 21, 9, 71, 220, DARK_GREY, LIGHT_GREY},
      {3, 21, 73, 74, 176, DARK_GREY, BLACK},  {22, 22, 10, 12, 176, DARK_GREY, BLACK},
      {22, 22, 70, 74, 176, DARK_GREY, BLACK}, {22, 22, 13, 69, -1, DARK_GREY, BLACK},
      {3, 3, 12, 68, -1, WHITE, RED},          {3, 3, 9, 11, ' ', BLACK, LIGHT_GREY},
      {3, 3, 69, 71, ' ', BLACK, LIGHT_GREY},  {4, 7, 9, 71, -1, BLACK, LIGHT_GREY},
      {8, 8, 10, 39, 196, BLACK, LIGHT_GREY},  {8, 8, 40, 40, 194, BLACK, LIGHT_GREY},
      {8, 8, 41, 70, 196, BLACK, LIGHT_GREY},  {8, 8, 9, 9, ' ', BLACK, LIGHT_GREY},
      {8, 8, 71, 71, ' ', BLACK, LIGHT_GREY},  {9, 20, 40, 40, 179, BLACK, LIGHT_GREY},
      {9, 20, 9, 39, -1, BLACK, LIGHT_GREY},   {9, 20, 41, 71, -1, BLACK, LIGHT_GREY},
      {24, 25, 1, 80, ' ', LIGHT_GREY, BLACK},
  };
  for (const Region& r : regions) {
    // ExpectRegion reports just the cell, so the trace adds which region it was checked for.
    SCOPED_TRACE("rows " + std::to_string(r.firstRow) + "-" + std::to_string(r.lastRow) + " columns " +
                 std::to_string(r.firstColumn) + "-" + std::to_string(r.lastColumn));
    ExpectRegion(grid, r);
  }
  // The side rules: on rows 4, 8, 12, 16 and 20 only.
  for (int row = 1; row <= 23; ++row) {
    // The table above takes any character in the side strips, so their rules are checked here, at
    // the first and last column of each strip.
    const bool rule = row % 4 == 0 && row <= 20;
    EXPECT_EQ(grid.At(row, 1).character, rule ? 196 : ' ') << row;
    EXPECT_EQ(grid.At(row, 80).character, rule ? 196 : ' ') << row;
    EXPECT_EQ(grid.At(row, 7).character, rule ? 196 : ' ') << row;
    EXPECT_EQ(grid.At(row, 75).character, rule ? 196 : ' ') << row;
  }
}

TEST(ClosingScreen, LinesFitTheirPlaces) {
  const ConsoleGrid grid = screens::BuildClosingScreen();
  // Columns 12 to 68 are 57 cells. The title takes 24, and of the 33 blanks left the odd one goes
  // to the right: 16 + 24 + 17.
  EXPECT_EQ(RowText(grid, 3, 12, 68),
            std::string(16, ' ') + "ZELK Racing Version 1.01" + std::string(17, ' '));
  const screens::ClosingLines& lines = screens::ClosingScreenLines();
  // The limits are the room in the row: columns 13 to 69 give 57 cells for the shadow's notice,
  // and columns 27 to 71 give 45 for the panel's.
  EXPECT_LE(lines.shadowNotice.size(), 57u);
  EXPECT_LE(lines.panelNotice.size(), 45u);
  EXPECT_FALSE(lines.panelNotice.empty());
  EXPECT_EQ(RowText(grid, 22, 13, 69), lines.shadowNotice + std::string(57 - lines.shadowNotice.size(), ' '));
  EXPECT_EQ(RowText(grid, 4, 27, 26 + static_cast<int>(lines.panelNotice.size())), lines.panelNotice);
  for (int i = 0; i < 10; ++i) {
    const std::string& line = lines.leftColumn[i];
    // 26 characters from column 14 end at column 39, just before the divider in column 40.
    EXPECT_LE(line.size(), 26u) << line;
    EXPECT_EQ(RowText(grid, 9 + i, 14, 13 + static_cast<int>(line.size())), line);
  }
  // The right column has a gap: its third line goes to row 16, not 11. 30 characters from column
  // 42 end at 71, the last cell inside the box.
  const int rightRows[] = {9, 10, 16, 17, 18};
  for (int i = 0; i < 5; ++i) {
    const std::string& line = lines.rightColumn[i];
    EXPECT_LE(line.size(), 30u) << line;
    EXPECT_EQ(RowText(grid, rightRows[i], 42, 41 + static_cast<int>(line.size())), line);
  }
  // The rows from 9 to 20 that hold no right-hand line must be blank from the divider to the box's
  // edge.
  for (int row : {11, 12, 13, 14, 15, 19, 20}) EXPECT_EQ(RowText(grid, row, 41, 71), std::string(31, ' '));
}

// Drops ANSI escape sequences.
std::string Plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A sequence runs from the escape to its first byte between '@' and '~'. The '[' lies in that
    // range too but only opens the sequence, so it is passed over: in "\x1b[97;41m" the scan stops
    // at the m.
    if (text[i] == '\x1b') {
      while (i < text.size() && !(text[i] >= '@' && text[i] <= '~' && text[i] != '[')) ++i;
      // The scan stopped on the final letter, and the loop's own step moves past it.
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST(ClosingScreen, WithoutColourItIsTheCharactersLineByLine) {
  const ConsoleGrid grid = screens::BuildClosingScreen();
  const std::string out = screens::RenderConsoleGrid(grid, {false, true});
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  std::string expected;
  // Row 25 is left out: the newline after row 24 already brings the cursor there.
  for (int row = 1; row <= 24; ++row) {
    expected += platform::Utf8FromCp437(RowText(grid, row, 1, 80)) + "\n";
  }
  EXPECT_EQ(out, expected);  // the cursor ends at the start of row 25
  // The expected text above uses the same conversion as the renderer may, so these literals check
  // the characters themselves.
  EXPECT_NE(out.find("▀▀▀"), std::string::npos);
  EXPECT_NE(out.find("┬"), std::string::npos);
}

TEST(ClosingScreen, ColouredItPaintsEveryCellAndResetsAtTheEnd) {
  const ConsoleGrid grid = screens::BuildClosingScreen();
  const std::string out = screens::RenderConsoleGrid(grid, {true, true});
  // The reset and the carriage return are 5 bytes, so they must be the very last thing written.
  EXPECT_EQ(out.rfind("\x1b[0m\r"), out.size() - 5);
  // White on red for the title bar, dark grey on black for the shadow.
  EXPECT_NE(out.find("\x1b[97;41m" + std::string(16, ' ') + "ZELK Racing"), std::string::npos);
  EXPECT_NE(out.find("\x1b[90;40m░░"), std::string::npos);
  EXPECT_NE(out.find("\x1b[94;44m─"), std::string::npos);
  std::string expected;
  // Here row 25 is painted too, and it ends in a carriage return, since a newline would move on to
  // a 26th row.
  for (int row = 1; row <= 25; ++row) {
    expected += platform::Utf8FromCp437(RowText(grid, row, 1, 80)) + (row < 25 ? "\n" : "\r");
  }
  // With the sequences dropped, the comparison does not depend on where the renderer changes
  // colour.
  EXPECT_EQ(Plain(out), expected);
}

// The tests above work on the grid and on strings; this one needs a machine, whose console
// ShowClosingScreen writes to.
class ClosingScreenConsole : public testing::HeadlessTest {};

TEST_F(ClosingScreenConsole, GoesToTheConsoleWithoutColourWhenItIsNoTerminal) {
  screens::ShowClosingScreen();
  EXPECT_EQ(Machine().ConsoleCapture(),
            screens::RenderConsoleGrid(screens::BuildClosingScreen(), {false, true}));
}

}  // namespace
}  // namespace zelk
