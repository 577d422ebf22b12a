// Keys of a modern keyboard as the PC keyboard's set-1 codes.
#include "platform/keys/key_map.h"

#include <gtest/gtest.h>

#include <set>

namespace zelk::platform {
namespace {

TEST(KeyMap, GivesTheCodesTheGameUses) {
  struct Case {
    int usage;
    uint8_t code;
    const char* key;
  };
  const Case cases[] = {
      {41, 1, "Esc"},
      {40, 28, "Enter"},
      {88, 28, "keypad Enter"},
      {224, 29, "left Ctrl"},
      {228, 29, "right Ctrl"},
      {4, 30, "A"},
      {22, 31, "S"},
      {9, 33, "F"},
      {11, 35, "H"},
      {29, 44, "Z"},
      {27, 45, "X"},
      {226, 56, "left Alt"},
      {230, 56, "right Alt"},
      {44, 57, "Space"},
      {58, 59, "F1"},
      {59, 60, "F2"},
      {82, 72, "grey up"},
      {96, 72, "keypad 8"},
      {86, 74, "keypad -"},
      {80, 75, "grey left"},
      {79, 77, "grey right"},
      {87, 78, "keypad +"},
      {81, 80, "grey down"},
      {42, 14, "Backspace"},
      {43, 15, "Tab"},
      {225, 42, "left Shift"},
      {229, 54, "right Shift"},
      {57, 58, "Caps Lock"},
      {68, 87, "F11"},
      {30, 2, "1"},
      {39, 11, "0"},
      {45, 12, "-"},
      {53, 41, "`"},
      {56, 53, "/"},
      {84, 53, "keypad /"},
  };
  for (const Case& c : cases) EXPECT_EQ(Set1FromUsbUsage(c.usage), c.code) << c.key;
}

TEST(KeyMap, CoversTheMainKeyboardWithDistinctCodes) {
  // Letters, digits, Enter..Space, punctuation, Caps Lock, F1..F11: each has
  // a code of its own (the ISO key beside Enter shares the backslash's).
  std::set<uint8_t> seen;
  for (int usage = 4; usage <= 68; ++usage) {
    const uint8_t code = Set1FromUsbUsage(usage);
    ASSERT_GE(code, 1) << "usage " << usage;
    ASSERT_LE(code, 127) << "usage " << usage;
    if (usage == 50) continue;
    EXPECT_TRUE(seen.insert(code).second) << "usage " << usage << " repeats code " << int(code);
  }
  // The keypad's digits have codes too.
  for (int usage = 89; usage <= 99; ++usage) EXPECT_NE(Set1FromUsbUsage(usage), 0) << "usage " << usage;
}

TEST(KeyMap, KeysWithoutACodeGiveNothing) {
  // 69 is F12, the window's screenshot key.
  for (int usage : {-1, 0, 69, 72, 104, 200, 232, 1000}) EXPECT_EQ(Set1FromUsbUsage(usage), 0) << usage;
}

}  // namespace
}  // namespace zelk::platform
