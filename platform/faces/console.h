// The text console as the game sees it: its text, its error lines, the
// player's terminal, and what the console can show.
#pragma once

#include <string_view>

namespace zelk::platform {

class ConsoleFace {
 public:
  // The console's text (standard output when echoed).
  virtual void ConsoleWrite(std::string_view utf8) = 0;
  // A console line that reports an error of the game's own (standard error
  // when echoed); it is kept in the console capture.
  virtual void ConsoleError(std::string_view utf8) = 0;
  // A line for the player's terminal (standard error) that is not part of
  // the game's own screens: "zelk: " and a line end are added. Tests with a
  // console capture find them in the machine's WarningCapture.
  virtual void Warn(std::string_view line) = 0;
  // True where the console shows colours (a terminal, or the page's text).
  virtual bool ConsoleIsTerminal() const = 0;
  // Colours for a terminal that shows them: not with TERM unset or dumb,
  // nor when the user asked for none (NO_COLOR).
  virtual bool ConsoleShowsColour() const = 0;
  // Whether the console's text may be UTF-8: the locale's character set
  // (LC_ALL, LC_CTYPE, LANG) says so. A console that is only captured (the
  // tests) is UTF-8 whatever the host.
  virtual bool ConsoleSpeaksUtf8() const = 0;

 protected:
  ~ConsoleFace() = default;
};

// The console of the machine the game runs on.
ConsoleFace& TheConsole();

}  // namespace zelk::platform
