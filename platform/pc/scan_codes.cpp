/*
 * Keeps one fixed table that pairs key names with scan codes, and lends it out as a read-only
 * view.
 */
#include "platform/pc/scan_codes.h"

#include <array>

namespace zelk::platform::keys {
namespace {

// The rows are not in code order throughout (F10, 68, follows DOWN, 80, and CAPSLOCK, 58, is
// last), so a search by code must not assume sorting. The size must match the rows: too small does
// not compile, too large leaves entries with an empty name and code 0.
constexpr std::array<NamedKey, 62> NAMED_KEYS{{
    {"ESC", KEY_ESC},
    {"1", KEY_1},
    {"2", KEY_2},
    {"3", KEY_3},
    {"4", KEY_4},
    {"5", KEY_5},
    {"6", KEY_6},
    {"7", KEY_7},
    {"8", KEY_8},
    {"9", KEY_9},
    {"0", KEY_0},
    {"MINUS", KEY_MINUS},
    {"EQUALS", KEY_EQUALS},
    {"BACKSPACE", KEY_BACKSPACE},
    {"TAB", KEY_TAB},
    {"Q", KEY_Q},
    {"W", KEY_W},
    {"E", KEY_E},
    {"R", KEY_R},
    {"T", KEY_T},
    {"Y", KEY_Y},
    {"U", KEY_U},
    {"I", KEY_I},
    {"O", KEY_O},
    {"P", KEY_P},
    {"ENTER", KEY_ENTER},
    {"CTRL", KEY_CTRL},
    {"A", KEY_A},
    {"S", KEY_S},
    {"D", KEY_D},
    {"F", KEY_F},
    {"G", KEY_G},
    {"H", KEY_H},
    {"J", KEY_J},
    {"K", KEY_K},
    {"L", KEY_L},
    {"LSHIFT", KEY_LEFT_SHIFT},
    {"Z", KEY_Z},
    {"X", KEY_X},
    {"C", KEY_C},
    {"V", KEY_V},
    {"B", KEY_B},
    {"N", KEY_N},
    {"M", KEY_M},
    {"RSHIFT", KEY_RIGHT_SHIFT},
    {"ALT", KEY_ALT},
    {"SPACE", KEY_SPACE},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"UP", KEY_UP},
    {"KP_MINUS", KEY_KP_MINUS},
    {"LEFT", KEY_LEFT},
    {"RIGHT", KEY_RIGHT},
    {"KP_PLUS", KEY_KP_PLUS},
    {"DOWN", KEY_DOWN},
    {"F10", KEY_F10},
    {"F11", KEY_F11},
    {"F12", KEY_F12},
    {"CAPSLOCK", KEY_CAPS_LOCK},
}};

}  // namespace

// The view points into static storage, so it stays valid as long as the program runs.
std::span<const NamedKey> NamedKeys() { return NAMED_KEYS; }

}  // namespace zelk::platform::keys
