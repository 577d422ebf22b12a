// The text console as a web page shows it: what the game writes to its
// console (plain lines, or the closing screen with its ANSI colours) becomes
// HTML, each run of text in a <span> whose classes name the console colours
// ("f14 b1": yellow on blue). The page's style sheet gives the classes the
// sixteen colours of the text mode (ConsoleColourHex).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk::platform {

// "#rrggbb" of console colour 0..15.
const char* ConsoleColourHex(int colour);

class ConsoleHtml {
 public:
  // Takes the next piece of console output, UTF-8. Understood: colours
  // (SGR 0, 1, 30-37, 39, 40-47, 49, 90-97, 100-107), clearing the screen
  // (ESC[2J), line ends; other escape sequences and carriage returns are
  // dropped. A sequence may be split between two calls.
  void Write(std::string_view utf8);
  // Everything written since the screen was last cleared, as HTML to put
  // inside a <pre>.
  std::string Html() const;
  bool Empty() const { return html_.empty() && run_.empty(); }

 private:
  void Sequence(char final, std::string_view params);
  void Colours(std::string_view params);
  void Flush();

  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  bool bold_ = false;
  std::string html_;     // finished runs
  std::string run_;      // text of the current colours, escaped
  std::string pending_;  // an escape sequence not yet complete
};

}  // namespace zelk::platform
