// The PC keyboard's keys by their scan codes (set 1): a press sends the
// key's code, 1..127, its release the code + 128. Keys that send the
// extended prefix (the grey arrows and editing keys, right Ctrl and Alt)
// give the code of the key they stand in for, as the game's handler sees
// them; the keypad's digits share their codes with those keys.
//
// This is the one table of codes: the game's keys, the window's key map,
// the pads, the input files and the key setup's names all read it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zelk::platform::keys {

constexpr uint8_t RELEASE = 0x80;

constexpr uint8_t KEY_ESC = 1;
constexpr uint8_t KEY_1 = 2;
constexpr uint8_t KEY_2 = 3;
constexpr uint8_t KEY_3 = 4;
constexpr uint8_t KEY_4 = 5;
constexpr uint8_t KEY_5 = 6;
constexpr uint8_t KEY_6 = 7;
constexpr uint8_t KEY_7 = 8;
constexpr uint8_t KEY_8 = 9;
constexpr uint8_t KEY_9 = 10;
constexpr uint8_t KEY_0 = 11;
constexpr uint8_t KEY_MINUS = 12;
constexpr uint8_t KEY_EQUALS = 13;
constexpr uint8_t KEY_BACKSPACE = 14;
constexpr uint8_t KEY_TAB = 15;
constexpr uint8_t KEY_Q = 16;
constexpr uint8_t KEY_W = 17;
constexpr uint8_t KEY_E = 18;
constexpr uint8_t KEY_R = 19;
constexpr uint8_t KEY_T = 20;
constexpr uint8_t KEY_Y = 21;
constexpr uint8_t KEY_U = 22;
constexpr uint8_t KEY_I = 23;
constexpr uint8_t KEY_O = 24;
constexpr uint8_t KEY_P = 25;
constexpr uint8_t KEY_LEFT_BRACKET = 26;
constexpr uint8_t KEY_RIGHT_BRACKET = 27;
constexpr uint8_t KEY_ENTER = 28;
constexpr uint8_t KEY_CTRL = 29;
constexpr uint8_t KEY_A = 30;
constexpr uint8_t KEY_S = 31;
constexpr uint8_t KEY_D = 32;
constexpr uint8_t KEY_F = 33;
constexpr uint8_t KEY_G = 34;
constexpr uint8_t KEY_H = 35;
constexpr uint8_t KEY_J = 36;
constexpr uint8_t KEY_K = 37;
constexpr uint8_t KEY_L = 38;
constexpr uint8_t KEY_SEMICOLON = 39;
constexpr uint8_t KEY_APOSTROPHE = 40;
constexpr uint8_t KEY_BACKQUOTE = 41;
constexpr uint8_t KEY_LEFT_SHIFT = 42;
constexpr uint8_t KEY_BACKSLASH = 43;
constexpr uint8_t KEY_Z = 44;
constexpr uint8_t KEY_X = 45;
constexpr uint8_t KEY_C = 46;
constexpr uint8_t KEY_V = 47;
constexpr uint8_t KEY_B = 48;
constexpr uint8_t KEY_N = 49;
constexpr uint8_t KEY_M = 50;
constexpr uint8_t KEY_COMMA = 51;
constexpr uint8_t KEY_PERIOD = 52;
constexpr uint8_t KEY_SLASH = 53;
constexpr uint8_t KEY_RIGHT_SHIFT = 54;
constexpr uint8_t KEY_KP_STAR = 55;
constexpr uint8_t KEY_ALT = 56;
constexpr uint8_t KEY_SPACE = 57;
constexpr uint8_t KEY_CAPS_LOCK = 58;
constexpr uint8_t KEY_F1 = 59;
constexpr uint8_t KEY_F2 = 60;
constexpr uint8_t KEY_F3 = 61;
constexpr uint8_t KEY_F4 = 62;
constexpr uint8_t KEY_F5 = 63;
constexpr uint8_t KEY_F6 = 64;
constexpr uint8_t KEY_F7 = 65;
constexpr uint8_t KEY_F8 = 66;
constexpr uint8_t KEY_F9 = 67;
constexpr uint8_t KEY_F10 = 68;
constexpr uint8_t KEY_NUM_LOCK = 69;
constexpr uint8_t KEY_SCROLL_LOCK = 70;
constexpr uint8_t KEY_HOME = 71;     // keypad 7
constexpr uint8_t KEY_UP = 72;       // keypad 8
constexpr uint8_t KEY_PAGE_UP = 73;  // keypad 9
constexpr uint8_t KEY_KP_MINUS = 74;
constexpr uint8_t KEY_LEFT = 75;  // keypad 4
constexpr uint8_t KEY_KP_5 = 76;
constexpr uint8_t KEY_RIGHT = 77;  // keypad 6
constexpr uint8_t KEY_KP_PLUS = 78;
constexpr uint8_t KEY_END = 79;        // keypad 1
constexpr uint8_t KEY_DOWN = 80;       // keypad 2
constexpr uint8_t KEY_PAGE_DOWN = 81;  // keypad 3
constexpr uint8_t KEY_INSERT = 82;     // keypad 0
constexpr uint8_t KEY_DELETE = 83;     // keypad .
constexpr uint8_t KEY_ISO_EXTRA = 86;  // beside left Shift on ISO keyboards
constexpr uint8_t KEY_F11 = 87;
constexpr uint8_t KEY_F12 = 88;
constexpr uint8_t KEY_KP_EQUALS = 89;
constexpr uint8_t KEY_LEFT_WINDOWS = 91;
constexpr uint8_t KEY_RIGHT_WINDOWS = 92;
constexpr uint8_t KEY_MENU = 93;

struct NamedKey {
  std::string_view name;
  uint8_t code;
};

// The keys that input files name (ESC, ENTER, SPACE, A..Z, 0..9, F1, UP,
// KP_PLUS, ...); a key without a name there is written as its code.
std::span<const NamedKey> NamedKeys();

}  // namespace zelk::platform::keys
