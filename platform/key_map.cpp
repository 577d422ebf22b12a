#include "platform/key_map.h"

#include <array>

namespace zelk::platform {
namespace {

struct Entry {
  int usage;
  uint8_t code;
};

// By HID usage; the grey keys and arrows give their base codes.
constexpr Entry KEYS[] = {
    {4, 30},    // A
    {5, 48},    // B
    {6, 46},    // C
    {7, 32},    // D
    {8, 18},    // E
    {9, 33},    // F
    {10, 34},   // G
    {11, 35},   // H
    {12, 23},   // I
    {13, 36},   // J
    {14, 37},   // K
    {15, 38},   // L
    {16, 50},   // M
    {17, 49},   // N
    {18, 24},   // O
    {19, 25},   // P
    {20, 16},   // Q
    {21, 19},   // R
    {22, 31},   // S
    {23, 20},   // T
    {24, 22},   // U
    {25, 47},   // V
    {26, 17},   // W
    {27, 45},   // X
    {28, 21},   // Y
    {29, 44},   // Z
    {30, 2},    // 1
    {31, 3},    // 2
    {32, 4},    // 3
    {33, 5},    // 4
    {34, 6},    // 5
    {35, 7},    // 6
    {36, 8},    // 7
    {37, 9},    // 8
    {38, 10},   // 9
    {39, 11},   // 0
    {40, 28},   // Enter
    {41, 1},    // Esc
    {42, 14},   // Backspace
    {43, 15},   // Tab
    {44, 57},   // Space
    {45, 12},   // -
    {46, 13},   // =
    {47, 26},   // [
    {48, 27},   // ]
    {49, 43},   // backslash
    {50, 43},   // the key left of Enter on ISO keyboards
    {51, 39},   // ;
    {52, 40},   // '
    {53, 41},   // `
    {54, 51},   // ,
    {55, 52},   // .
    {56, 53},   // /
    {57, 58},   // Caps Lock
    {58, 59},   // F1
    {59, 60},   // F2
    {60, 61},   // F3
    {61, 62},   // F4
    {62, 63},   // F5
    {63, 64},   // F6
    {64, 65},   // F7
    {65, 66},   // F8
    {66, 67},   // F9
    {67, 68},   // F10
    {68, 87},   // F11
    // F12 (69) is the window's screenshot key, not one of the game's.
    {70, 55},   // Print Screen (its last byte, the code of keypad *)
    {71, 70},   // Scroll Lock
    {73, 82},   // Insert
    {74, 71},   // Home
    {75, 73},   // Page Up
    {76, 83},   // Delete
    {77, 79},   // End
    {78, 81},   // Page Down
    {79, 77},   // right arrow
    {80, 75},   // left arrow
    {81, 80},   // down arrow
    {82, 72},   // up arrow
    {83, 69},   // Num Lock
    {84, 53},   // keypad /
    {85, 55},   // keypad *
    {86, 74},   // keypad -
    {87, 78},   // keypad +
    {88, 28},   // keypad Enter
    {89, 79},   // keypad 1
    {90, 80},   // keypad 2
    {91, 81},   // keypad 3
    {92, 75},   // keypad 4
    {93, 76},   // keypad 5
    {94, 77},   // keypad 6
    {95, 71},   // keypad 7
    {96, 72},   // keypad 8
    {97, 73},   // keypad 9
    {98, 82},   // keypad 0
    {99, 83},   // keypad .
    {100, 86},  // the extra key beside left Shift on ISO keyboards
    {101, 93},  // Menu
    {103, 89},  // keypad = (Mac keyboards)
    {224, 29},  // left Ctrl
    {225, 42},  // left Shift
    {226, 56},  // left Alt
    {227, 91},  // left Windows
    {228, 29},  // right Ctrl
    {229, 54},  // right Shift
    {230, 56},  // right Alt
    {231, 92},  // right Windows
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
