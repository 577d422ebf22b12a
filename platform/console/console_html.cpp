/*
 * Turns terminal output with its escape sequences into HTML. Write takes the text byte by byte:
 * plain text gathers, escaped, in run_, and a sequence gathers in pending_, which outlasts the
 * call, so one may be split between two writes. Flush moves the run into html_ in the colours it
 * was written in.
 */
#include "platform/console/console_html.h"

#include <array>

namespace zelk::platform {
namespace {

constexpr uint8_t DEFAULT_FG = 7;
constexpr uint8_t DEFAULT_BG = 0;
constexpr char ESC = '\x1b';

// The console's colour order (blue first) against ANSI's (red first); the
// table is its own inverse.
constexpr uint8_t CONSOLE_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<const char*, 16> HEX = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                             "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                             "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
      break;
  }
}

}  // namespace

// The mask keeps the index within the table for any number: 16 gives colour 0.
const char* ConsoleColourHex(int colour) { return HEX[static_cast<size_t>(colour & 15)]; }

void ConsoleHtml::Flush() {
  if (run_.empty()) return;
  // Text in the default colours goes out without a span.
  if (fg_ == DEFAULT_FG && bg_ == DEFAULT_BG) {
    html_ += run_;
  } else {
    html_ += "<span class=\"f" + std::to_string(fg_) + " b" + std::to_string(bg_) + "\">" + run_ + "</span>";
  }
  run_.clear();
}

void ConsoleHtml::Colours(std::string_view params) {
  // No parameters, or an empty one between semicolons, count as 0, a reset. "1;31" sets bold, then
  // maps red to 4 and adds 8, giving 12.
  if (params.empty()) params = "0";
  size_t at = 0;
  while (at <= params.size()) {
    size_t end = params.find(';', at);
    if (end == std::string_view::npos) end = params.size();
    int n = 0;
    for (char c : params.substr(at, end - at)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : n;
    if (n == 0) {
      fg_ = DEFAULT_FG;
      bg_ = DEFAULT_BG;
      bold_ = false;
    } else if (n == 1) {
      bold_ = true;  // bright, as terminals show the dark colours in bold
      fg_ |= 8;
    } else if (n >= 30 && n <= 37) {
      fg_ = static_cast<uint8_t>(CONSOLE_OF_ANSI[n - 30] | (bold_ ? 8 : 0));
    } else if (n >= 90 && n <= 97) {
      fg_ = static_cast<uint8_t>(CONSOLE_OF_ANSI[n - 90] + 8);
    } else if (n >= 40 && n <= 47) {
      bg_ = CONSOLE_OF_ANSI[n - 40];
    } else if (n >= 100 && n <= 107) {
      bg_ = static_cast<uint8_t>(CONSOLE_OF_ANSI[n - 100] + 8);
    } else if (n == 39) {
      fg_ = static_cast<uint8_t>(DEFAULT_FG | (bold_ ? 8 : 0));
    } else if (n == 49) {
      bg_ = DEFAULT_BG;
    }
    at = end + 1;
  }
}

void ConsoleHtml::Sequence(char final, std::string_view params) {
  if (final == 'm') {
    // The gathered text belongs to the old colours, so it must go out before they change.
    Flush();
    Colours(params);
  } else if (final == 'J' && params == "2") {
    // Clearing the screen drops all text so far but keeps the colours.
    run_.clear();
    html_.clear();
  }
}

void ConsoleHtml::Write(std::string_view utf8) {
  for (char c : utf8) {
    if (!pending_.empty()) {
      pending_ += c;
      if (pending_.size() == 2 && c != '[') {
        pending_.clear();  // not a control sequence: dropped with its first byte
      } else if (pending_.size() > 2 && c >= 0x40 && c <= 0x7e) {
        // Cuts off the two opening bytes and the final one: ESC "[1;31m" leaves "1;31".
        Sequence(c, std::string_view(pending_).substr(2, pending_.size() - 3));
        pending_.clear();
      } else if (pending_.size() > 32) {
        pending_.clear();  // a runaway sequence
      }
      continue;
    }
    if (c == ESC) {
      pending_ = c;
    } else if (c != '\r') {
      AppendEscaped(run_, c);
    }
  }
}

std::string ConsoleHtml::Html() const {
  if (run_.empty()) return html_;
  // Flushing a copy leaves the open run as it is, so later writes still extend it.
  ConsoleHtml copy = *this;
  copy.Flush();
  return copy.html_;
}

}  // namespace zelk::platform
