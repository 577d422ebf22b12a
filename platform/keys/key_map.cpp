#include "platform/keys/key_map.h"

#include <array>

#include "platform/pc/scan_codes.h"

namespace zelk::platform {
namespace {

using namespace keys;

struct Entry {
  int usage;
  uint8_t code;
};

// By HID usage; the grey keys and arrows give their base codes, the keypad
// its digits' codes.
constexpr Entry KEYS[] = {
    {4, KEY_A},
    {5, KEY_B},
    {6, KEY_C},
    {7, KEY_D},
    {8, KEY_E},
    {9, KEY_F},
    {10, KEY_G},
    {11, KEY_H},
    {12, KEY_I},
    {13, KEY_J},
    {14, KEY_K},
    {15, KEY_L},
    {16, KEY_M},
    {17, KEY_N},
    {18, KEY_O},
    {19, KEY_P},
    {20, KEY_Q},
    {21, KEY_R},
    {22, KEY_S},
    {23, KEY_T},
    {24, KEY_U},
    {25, KEY_V},
    {26, KEY_W},
    {27, KEY_X},
    {28, KEY_Y},
    {29, KEY_Z},
    {30, KEY_1},
    {31, KEY_2},
    {32, KEY_3},
    {33, KEY_4},
    {34, KEY_5},
    {35, KEY_6},
    {36, KEY_7},
    {37, KEY_8},
    {38, KEY_9},
    {39, KEY_0},
    {40, KEY_ENTER},
    {41, KEY_ESC},
    {42, KEY_BACKSPACE},
    {43, KEY_TAB},
    {44, KEY_SPACE},
    {45, KEY_MINUS},
    {46, KEY_EQUALS},
    {47, KEY_LEFT_BRACKET},
    {48, KEY_RIGHT_BRACKET},
    {49, KEY_BACKSLASH},
    {50, KEY_BACKSLASH},  // the key left of Enter on ISO keyboards
    {51, KEY_SEMICOLON},
    {52, KEY_APOSTROPHE},
    {53, KEY_BACKQUOTE},
    {54, KEY_COMMA},
    {55, KEY_PERIOD},
    {56, KEY_SLASH},
    {57, KEY_CAPS_LOCK},
    {58, KEY_F1},
    {59, KEY_F2},
    {60, KEY_F3},
    {61, KEY_F4},
    {62, KEY_F5},
    {63, KEY_F6},
    {64, KEY_F7},
    {65, KEY_F8},
    {66, KEY_F9},
    {67, KEY_F10},
    {68, KEY_F11},
    // F12 (69) is the window's screenshot key, not one of the game's.
    {70, KEY_KP_STAR},  // Print Screen (its last byte, the code of keypad *)
    {71, KEY_SCROLL_LOCK},
    {73, KEY_INSERT},
    {74, KEY_HOME},
    {75, KEY_PAGE_UP},
    {76, KEY_DELETE},
    {77, KEY_END},
    {78, KEY_PAGE_DOWN},
    {79, KEY_RIGHT},
    {80, KEY_LEFT},
    {81, KEY_DOWN},
    {82, KEY_UP},
    {83, KEY_NUM_LOCK},
    {84, KEY_SLASH},       // keypad /
    {85, KEY_KP_STAR},     // keypad *
    {86, KEY_KP_MINUS},    // keypad -
    {87, KEY_KP_PLUS},     // keypad +
    {88, KEY_ENTER},       // keypad Enter
    {89, KEY_END},         // keypad 1
    {90, KEY_DOWN},        // keypad 2
    {91, KEY_PAGE_DOWN},   // keypad 3
    {92, KEY_LEFT},        // keypad 4
    {93, KEY_KP_5},        // keypad 5
    {94, KEY_RIGHT},       // keypad 6
    {95, KEY_HOME},        // keypad 7
    {96, KEY_UP},          // keypad 8
    {97, KEY_PAGE_UP},     // keypad 9
    {98, KEY_INSERT},      // keypad 0
    {99, KEY_DELETE},      // keypad .
    {100, KEY_ISO_EXTRA},  // the extra key beside left Shift on ISO keyboards
    {101, KEY_MENU},
    {103, KEY_KP_EQUALS},  // keypad = (Mac keyboards)
    {224, KEY_CTRL},       // left Ctrl
    {225, KEY_LEFT_SHIFT},
    {226, KEY_ALT},  // left Alt
    {227, KEY_LEFT_WINDOWS},
    {228, KEY_CTRL},  // right Ctrl
    {229, KEY_RIGHT_SHIFT},
    {230, KEY_ALT},  // right Alt
    {231, KEY_RIGHT_WINDOWS},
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
