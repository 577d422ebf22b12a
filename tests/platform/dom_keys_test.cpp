// The browser's key names (KeyboardEvent.code) to the keys of the PC keyboard.
#include "platform/keys/dom_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/keys/key_map.h"

namespace zelk::platform {
namespace {

TEST(DomKeys, NameTheKeysTheGameUses) {
  struct Case {
    const char* code;
    uint8_t set1;
  };
  const Case cases[] = {
      {"Escape", 1},
      {"Enter", 28},
      {"NumpadEnter", 28},
      {"ControlLeft", 29},
      {"ControlRight", 29},
      {"KeyA", 30},
      {"KeyS", 31},
      {"KeyF", 33},
      {"KeyH", 35},
      {"KeyZ", 44},
      {"KeyX", 45},
      {"AltLeft", 56},
      {"AltRight", 56},
      {"Space", 57},
      {"F1", 59},
      {"F2", 60},
      {"F10", 68},
      {"ArrowUp", 72},
      {"ArrowLeft", 75},
      {"ArrowRight", 77},
      {"ArrowDown", 80},
      {"NumpadAdd", 78},
      {"NumpadSubtract", 74},
      {"Backspace", 14},
      {"Digit1", 2},
      {"Digit0", 11},
      {"Numpad1", 79},
      {"Numpad9", 73},
      {"Numpad0", 82},
      {"IntlBackslash", 86},
      {"ShiftRight", 54},
      {"Backquote", 41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Set1FromUsbUsage(UsbUsageFromDomCode(c.code)), c.set1) << c.code;
  }
}

TEST(DomKeys, NamesWithoutAKeyGiveNothing) {
  for (const char* code : {"", "Key", "Keya", "KeyAB", "Digit", "F0", "F13", "F01", "F1x", "Numpad",
                           "NumpadX", "Fn", "AudioVolumeUp", "Unidentified", "enter"}) {
    EXPECT_EQ(UsbUsageFromDomCode(code), 0) << '"' << code << '"';
  }
  // F12 is named, but the page keeps it for its screenshots.
  EXPECT_EQ(UsbUsageFromDomCode("F12"), 69);
  EXPECT_EQ(Set1FromUsbUsage(69), 0);
}

// The page decides from this list whether a key is the game's: it names
// each key the game knows by the name the game knows it by, and no other.
TEST(DomKeys, EveryNameIsListedWithItsKey) {
  const auto codes = EveryDomCode();
  std::set<std::string> names;
  for (const auto& [code, usage] : codes) {
    EXPECT_EQ(UsbUsageFromDomCode(code), usage) << code;
    EXPECT_TRUE(names.insert(code).second) << code << " twice";
  }
  for (const char* code : {"KeyA", "KeyZ", "Digit0", "Digit9", "Numpad1", "Numpad9", "F1", "F12", "Escape",
                           "OSRight", "NumpadEqual"}) {
    EXPECT_EQ(names.count(code), 1U) << code;
  }
}

}  // namespace
}  // namespace zelk::platform
