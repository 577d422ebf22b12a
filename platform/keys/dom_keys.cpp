/*
 * Turns the code string of a browser key event into a USB HID usage: letters, digits, keypad
 * digits 1 to 9 and function keys are computed, and what is left is searched for in a table. The
 * listing function walks the same families and the same table the other way, so a change to a
 * computed family must be made in both, or the list would disagree with the lookup. Nothing here
 * keeps state between calls.
 */
#include "platform/keys/dom_keys.h"

#include <algorithm>
#include <array>

namespace zelk::platform {
namespace {

// Names are compared whole and with their case. Two names may share a usage: MetaLeft and OSLeft
// both give 227.
struct Named {
  std::string_view code;
  int usage;
};

// The keys whose names do not follow from a letter, a digit or a number.
constexpr Named NAMED[] = {
    {"Enter", 40},          {"Escape", 41},
    {"Backspace", 42},      {"Tab", 43},
    {"Space", 44},          {"Minus", 45},
    {"Equal", 46},          {"BracketLeft", 47},
    {"BracketRight", 48},   {"Backslash", 49},
    {"IntlHash", 50},       {"Semicolon", 51},
    {"Quote", 52},          {"Backquote", 53},
    {"Comma", 54},          {"Period", 55},
    {"Slash", 56},          {"CapsLock", 57},
    {"PrintScreen", 70},    {"ScrollLock", 71},
    {"Pause", 72},          {"Insert", 73},
    {"Home", 74},           {"PageUp", 75},
    {"Delete", 76},         {"End", 77},
    {"PageDown", 78},       {"ArrowRight", 79},
    {"ArrowLeft", 80},      {"ArrowDown", 81},
    {"ArrowUp", 82},        {"NumLock", 83},
    {"NumpadDivide", 84},   {"NumpadMultiply", 85},
    {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"NumpadEnter", 88},    {"Numpad0", 98},
    {"NumpadDecimal", 99},  {"IntlBackslash", 100},
    {"ContextMenu", 101},   {"NumpadEqual", 103},
    {"ControlLeft", 224},   {"ShiftLeft", 225},
    {"AltLeft", 226},       {"MetaLeft", 227},
    {"OSLeft", 227},        {"ControlRight", 228},
    {"ShiftRight", 229},    {"AltRight", 230},
    {"MetaRight", 231},     {"OSRight", 231},
};

// "F1".."F12": 58..69.
int FunctionKey(std::string_view code) {
  // At most two characters follow the F, so n stays below 100 and cannot overflow.
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
  int n = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // A leading zero is refused: "F05" gives n = 5 but returns 0, while "F12" gives 69.
  return n >= 1 && n <= 12 && code[1] != '0' ? 57 + n : 0;
}

}  // namespace

int UsbUsageFromDomCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return 4 + (code[3] - 'A');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    // HID puts 0 after 9: Digit1 is 30, Digit9 is 38 and Digit0 is 39. Numpad0 likewise follows
    // Numpad9, and is found in the table.
    return code[5] == '0' ? 39 : 30 + (code[5] - '1');
  }
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '1' && code[6] <= '9') {
    return 89 + (code[6] - '1');
  }
  if (const int f = FunctionKey(code); f != 0) return f;
  const auto* found =
      std::find_if(std::begin(NAMED), std::end(NAMED), [&](const Named& n) { return n.code == code; });
  // No entry has usage 0, so 0 can only mean an unknown name.
  return found == std::end(NAMED) ? 0 : found->usage;
}

std::vector<std::pair<std::string, int>> EveryDomCode() {
  std::vector<std::pair<std::string, int>> codes;
  for (char c = 'A'; c <= 'Z'; ++c) codes.emplace_back(std::string("Key") + c, 4 + (c - 'A'));
  for (char c = '0'; c <= '9'; ++c) {
    codes.emplace_back(std::string("Digit") + c, c == '0' ? 39 : 30 + (c - '1'));
  }
  for (char c = '1'; c <= '9'; ++c) codes.emplace_back(std::string("Numpad") + c, 89 + (c - '1'));
  for (int n = 1; n <= 12; ++n) codes.emplace_back("F" + std::to_string(n), 57 + n);
  for (const Named& n : NAMED) codes.emplace_back(std::string(n.code), n.usage);
  return codes;
}

}  // namespace zelk::platform
