#include "platform/key_map.h"

#include <array>

namespace zelk::platform {
namespace {

struct Entry {
  int usage;
  uint8_t code;
};

constexpr Entry KEYS[] = {
    // Letters, in the order of the alphabet.
    {4, 30}, {5, 48}, {6, 46}, {7, 32}, {8, 18}, {9, 33}, {10, 34}, {11, 35}, {12, 23},
    {13, 36}, {14, 37}, {15, 38}, {16, 50}, {17, 49}, {18, 24}, {19, 25}, {20, 16}, {21, 19},
    {22, 31}, {23, 20}, {24, 22}, {25, 47}, {26, 17}, {27, 45}, {28, 21}, {29, 44},
    // The digit row: 1..9, then 0.
    {30, 2}, {31, 3}, {32, 4}, {33, 5}, {34, 6}, {35, 7}, {36, 8}, {37, 9}, {38, 10}, {39, 11},
    {40, 28},  // Enter
    {41, 1},   // Esc
    {42, 14},  // Backspace
    {43, 15},  // Tab
    {44, 57},  // Space
    {45, 12}, {46, 13},  // - =
    {47, 26}, {48, 27},  // [ ]
    {49, 43},            // backslash
    {50, 43},            // the key left of Enter on ISO keyboards
    {51, 39}, {52, 40}, {53, 41},  // ; ' `
    {54, 51}, {55, 52}, {56, 53},  // , . /
    {57, 58},                      // Caps Lock
    // F1..F10, F11, F12.
    {58, 59}, {59, 60}, {60, 61}, {61, 62}, {62, 63}, {63, 64}, {64, 65}, {65, 66}, {66, 67},
    {67, 68}, {68, 87}, {69, 88},
    {70, 55},  // Print Screen (its last byte, the code of keypad *)
    {71, 70},  // Scroll Lock
    // The grey editing keys and arrows.
    {73, 82}, {74, 71}, {75, 73}, {76, 83}, {77, 79}, {78, 81},
    {79, 77}, {80, 75}, {81, 80}, {82, 72},  // right, left, down, up
    // The keypad.
    {83, 69},  // Num Lock
    {84, 53},  // keypad /
    {85, 55},  // keypad *
    {86, 74},  // keypad -
    {87, 78},  // keypad +
    {88, 28},  // keypad Enter
    {89, 79}, {90, 80}, {91, 81}, {92, 75}, {93, 76}, {94, 77}, {95, 71}, {96, 72}, {97, 73},
    {98, 82}, {99, 83},  // keypad 0 and .
    {100, 86},           // the extra key beside left Shift on ISO keyboards
    {101, 93},           // Menu
    {103, 89},           // keypad = (Mac keyboards)
    // Modifiers: left and right Ctrl, Shift, Alt, Windows.
    {224, 29}, {225, 42}, {226, 56}, {227, 91}, {228, 29}, {229, 54}, {230, 56}, {231, 92},
};

constexpr int TABLE_SIZE = 232;

constexpr std::array<uint8_t, TABLE_SIZE> MakeTable() {
  std::array<uint8_t, TABLE_SIZE> table{};
  for (const Entry& e : KEYS) table[e.usage] = e.code;
  return table;
}

constexpr std::array<uint8_t, TABLE_SIZE> TABLE = MakeTable();

}  // namespace

uint8_t Set1FromUsbUsage(int usage) {
  if (usage < 0 || usage >= TABLE_SIZE) return 0;
  return TABLE[usage];
}

}  // namespace zelk::platform
