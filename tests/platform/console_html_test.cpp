// The console as the page's text: colours as classes, text escaped, the
// closing screen in its cells and colours.
#include "platform/console/console_html.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/closing_grid.h"

namespace zelk::platform {
namespace {

TEST(ConsoleHtml, PlainLinesStayPlainAndEscaped) {
  ConsoleHtml console;
  console.Write("Runtime error 5: <hiscore1.dat> & more\r\n");
  EXPECT_EQ(console.Html(), "Runtime error 5: &lt;hiscore1.dat&gt; &amp; more\n");
}

TEST(ConsoleHtml, ColoursBecomeClassesOfTheConsoleColours) {
  struct Case {
    const char* ansi;
    const char* html;
  };
  const Case cases[] = {
      {"\x1b[97;41mX", "<span class=\"f15 b4\">X</span>"},  // white on red
      {"\x1b[30;47mX", "<span class=\"f0 b7\">X</span>"},   // black on light grey
      {"\x1b[94;44mX", "<span class=\"f9 b1\">X</span>"},   // light blue on blue
      {"\x1b[33;100mX", "<span class=\"f6 b8\">X</span>"},  // brown on dark grey
      {"\x1b[1;36mX", "<span class=\"f11 b0\">X</span>"},   // bold cyan is light cyan
      {"\x1b[31mX\x1b[0mY", "<span class=\"f4 b0\">X</span>Y"},
      {"\x1b[31mX\x1b[39mY", "<span class=\"f4 b0\">X</span>Y"},
      {"\x1b[mX", "X"},
  };
  for (const Case& c : cases) {
    ConsoleHtml console;
    console.Write(c.ansi);
    EXPECT_EQ(console.Html(), c.html) << c.html;
  }
}

TEST(ConsoleHtml, ClearingStartsAgainAndSequencesMaySplit) {
  ConsoleHtml console;
  console.Write("old text\n\x1b[2");
  console.Write("J\x1b[H\x1b[9");
  console.Write("2mnew");
  EXPECT_EQ(console.Html(), "<span class=\"f10 b0\">new</span>");
  console.Write("\x1b(B\x1b[5n!");  // other sequences are dropped
  EXPECT_EQ(console.Html(), "<span class=\"f10 b0\">newB!</span>");
}

TEST(ConsoleHtml, TheClosingScreenKeepsItsCellsAndColours) {
  const screens::ConsoleGrid grid = screens::BuildClosingScreen();
  ConsoleHtml console;
  console.Write(screens::RenderConsoleGrid(grid, {true, true}));
  const std::string html = console.Html();
  // Every cell's text, row by row, once the markup is taken out.
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  EXPECT_EQ(text, screens::RenderConsoleGrid(grid, {false, true}) + std::string(80, ' '));
  // The title bar in white on red, the panel black on light grey.
  EXPECT_NE(html.find("<span class=\"f15 b4\">" + std::string(16, ' ') + "ZELK Racing Version 1.01"),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"f0 b7\">"), std::string::npos);
  EXPECT_STREQ(ConsoleColourHex(4), "#aa0000");
  EXPECT_STREQ(ConsoleColourHex(15), "#ffffff");
}

}  // namespace
}  // namespace zelk::platform
