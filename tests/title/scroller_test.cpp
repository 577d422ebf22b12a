/*
 * Checks the scroller in two stages: the decoding of marked-up strings into scrollerCells, and the
 * drawing of those cells at a given scrollerPosition. Both are shared state, so a test builds the
 * cells it needs before it steps. Text starts at cell 1 and ends at a '#' cell, and each step
 * draws at the current position and then moves it on by one pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/scroller_text.h"
#include "text/draw_text.h"
#include "title_fixture.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

using shell::scrollerCells;

// The text of the cells from `first` while their colour stays the same.
std::string RunFrom(int& first) {
  std::string run;
  const uint8_t colour = scrollerCells[first].colour;
  // The test for '#' keeps the loop from running past the text when the end mark has the colour of
  // the last run. `first` is left on the cell after the run, so calls can be chained.
  while (scrollerCells[first].character != '#' && scrollerCells[first].colour == colour) {
    run += static_cast<char>(scrollerCells[first++].character);
  }
  return run;
}

TEST(ScrollerText, PiecesFitTheirStringsAndSplitAfterTheFirstName) {
  for (std::string_view piece : shell::scrollerSource) EXPECT_LE(piece.size(), shell::SCROLLER_PIECE_MAX);
  const std::string firstName(shell::creditedNames[0]);
  EXPECT_TRUE(shell::scrollerSource[0].ends_with("%\"249\"" + firstName + ", "));
  for (std::string_view name : shell::creditedNames) {
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 12u);
  }
}

TEST(ScrollerText, DecodesIntoTheColouredRuns) {
  const int cells = shell::BuildScrollerFrom({shell::scrollerSource[0], shell::scrollerSource[1]});
  const std::string n1(shell::creditedNames[0]);
  const std::string n2(shell::creditedNames[1]);
  const std::string n3(shell::creditedNames[2]);
  const std::pair<int, std::string> runs[] = {
      {255, "ZELK "},
      {250, "RACING "},
      {255, "VERSION 1.01    "},
      {248, "PRESS SPACE TO RACE!   "},
      {255, " PRESS F1 FOR HELP!    "},
      {252, "PRESS F2 FOR OPTIONS!    "},
      {251, "PRESS +/- TO TOGGLE SOUND ON/OFF!    "},
      {242, "PRESS H TO VIEW HISCORES    "},
      {255, "PROGRAMMING BY : "},
      {249, n1 + ", "},
      {246, n2 + " "},
      {248, "AND " + n3 + "    "},
      {255, "GRAPHICS BY : "},
      {249, n1 + ", "},
      {246, n2 + " AND "},
      {248, n3 + "     " + std::string(50, ' ')},
  };
  int i = 1;
  int textCells = 0;
  for (const auto& [colour, text] : runs) {
    // The colour is compared first, because RunFrom takes its colour from the cells and moves i
    // on.
    EXPECT_EQ(scrollerCells[i].colour, colour) << text;
    EXPECT_EQ(RunFrom(i), text);
    textCells += static_cast<int>(text.size());
  }
  EXPECT_EQ(scrollerCells[i].character, '#');
  EXPECT_EQ(i - 1, textCells);
  EXPECT_EQ(cells, textCells);
  // The default build must put its end mark at the same index as the two pieces joined above.
  shell::BuildScroller();
  EXPECT_EQ(scrollerCells[i].character, '#');
}

TEST(ScrollerText, ColourCarriesOverAndTakesTheLowByte) {
  // Text begins in colour 255. 300 does not fit a byte and becomes 300 - 256 = 44, which still
  // holds for D in the next piece. A % without a quoted number after it is plain text.
  shell::BuildScrollerFrom({"AB%\"300\"C", "D%\"7\"%E"});
  const std::pair<char, int> want[] = {{'A', 255}, {'B', 255}, {'C', 44}, {'D', 44}, {'%', 7}, {'E', 7}};
  int i = 1;
  for (const auto& [character, colour] : want) {
    EXPECT_EQ(scrollerCells[i].character, character) << i;
    EXPECT_EQ(scrollerCells[i].colour, colour) << i;
    ++i;
  }
  for (int n = 0; n < 50; ++n) EXPECT_EQ(scrollerCells[i++].character, ' ');
  EXPECT_EQ(scrollerCells[i].character, '#');
}

class ScrollerTest : public testing::TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    cells_ = shell::BuildScrollerFrom({shell::scrollerSource[0], shell::scrollerSource[1]});
  }
  // The strip as it should look with cells from `first` drawn from `x` on.
  std::vector<uint8_t> Strip(int first, int x) {
    return Rendered([&] {
      // Cells are 8 pixels apart, and 312 is the last x at which a whole one fits in 320.
      for (; x < 313; x += 8, ++first) {
        text::DrawChar(x, shell::SCROLLER_Y, scrollerCells[first].colour, scrollerCells[first].character);
      }
    });
  }
  std::vector<uint8_t> StepAt(int position) {
    shell::scrollerPosition = static_cast<int16_t>(position);
    shell::StepScroller();
    return Shown();
  }
  int cells_ = 0;
};

TEST_F(ScrollerTest, CellsEnterAtTheRightAndLeaveAtTheLeft) {
  // Cell 1 would stand at 320 - P, which is 313 or more here, so nothing is drawn yet.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(ScreenDiff(StepAt(p), background_), "") << "P = " << p;
  struct Case {
    int position;
    int firstCell;
    int firstX;
  };
  // Cell n stands at x = 320 - P + 8 * (n - 1); at P = 1000 cell 87 is at 8. Cell 1 is still drawn
  // at x = 0, but later cells are gone by then: at P = 328 cell 2 would be at 0, and the strip
  // begins with cell 3 at 8.
  const Case cases[] = {{8, 1, 312}, {9, 1, 311}, {100, 1, 220}, {319, 1, 1}, {320, 1, 0}, {321, 2, 7},
                        {327, 2, 1}, {328, 3, 8}, {329, 3, 7},   {336, 4, 8}, {337, 4, 7}, {1000, 87, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenDiff(StepAt(c.position), Strip(c.firstCell, c.firstX)), "") << "P = " << c.position;
    EXPECT_EQ(shell::scrollerPosition, c.position + 1);
  }
}

TEST_F(ScrollerTest, TheTextStartsOverWhenTheEndMarkComesDue) {
  // The position at which the last cell reaches x = 312. The 50 closing blanks take 400 pixels,
  // more than the screen's width, so no letter is left. The step from here leaves 1, just as a
  // step from 0 does.
  const int end = 8 * cells_;
  StepAt(end - 1);
  EXPECT_EQ(shell::scrollerPosition, end);
  // At the end only trailing blanks are left to draw: the strip is clear.
  EXPECT_EQ(ScreenDiff(StepAt(end), background_), "");
  EXPECT_EQ(shell::scrollerPosition, 1);
  EXPECT_EQ(ScreenDiff(StepAt(1), background_), "");
  EXPECT_EQ(shell::scrollerPosition, 2);
}

TEST_F(ScrollerTest, OnlyTheScrollerStripIsTouched) {
  // Text elsewhere survives; the strip itself is put back first.
  text::DrawText(0, 183, 250, "ABOVE THE STRIP");
  const std::vector<uint8_t> before = Shown();
  StepAt(500);
  // Rows 0 to 190 must keep the added text and row 199 the picture, which leaves rows 191 to 198
  // to the scroller.
  for (int i = 0; i < 191 * 320; ++i) ASSERT_EQ(gfx::Screen()[i], before[i]);
  for (int i = 199 * 320; i < 200 * 320; ++i) ASSERT_EQ(gfx::Screen()[i], background_[i]);
}

TEST_F(ScrollerTest, UndrawableCellsLeaveTheirPlaceEmpty) {
  // At P = 24 the three cells stand at x = 296, 304 and 312, and only the A shows.
  shell::BuildScrollerFrom({"A~b"});
  EXPECT_EQ(ScreenDiff(StepAt(24), Rendered([] { text::DrawChar(296, shell::SCROLLER_Y, 255, 'A'); })), "");
}

}  // namespace
}  // namespace zelk
