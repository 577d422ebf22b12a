/*
 * Translates between scan codes and key names by walking one table from the top in both
 * directions. Only the text being looked up is put in upper case, so the table's own names must
 * already be in capitals.
 */
#include "dev/key_names.h"

#include <cctype>
#include <string>

#include "dev/keyboard.h"

namespace zelk::dev {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII text.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// BINDABLE_KEYS must equal the number of rows: a missing row would leave a null name, which
// KeyNamed would read as text.
const KeyName KEY_NAMES[BINDABLE_KEYS] = {
    {KEY_CTRL, "CTRL KEY"}, {KEY_ALT, "ALT KEY"},     {KEY_LEFT, "LEFT ARROW"}, {KEY_RIGHT, "RIGHT ARROW"},
    {KEY_UP, "UP ARROW"},   {KEY_DOWN, "DOWN ARROW"}, {KEY_A, "A KEY"},         {KEY_B, "B KEY"},
    {KEY_C, "C KEY"},       {KEY_D, "D KEY"},         {KEY_E, "E KEY"},         {KEY_F, "F KEY"},
    {KEY_G, "G KEY"},       {KEY_H, "H KEY"},         {KEY_I, "I KEY"},         {KEY_J, "J KEY"},
    {KEY_K, "K KEY"},       {KEY_L, "L KEY"},         {KEY_M, "M KEY"},         {KEY_N, "N KEY"},
    {KEY_O, "O KEY"},       {KEY_P, "P KEY"},         {KEY_Q, "Q KEY"},         {KEY_R, "R KEY"},
    {KEY_S, "S KEY"},       {KEY_T, "T KEY"},         {KEY_U, "U KEY"},         {KEY_V, "V KEY"},
    {KEY_W, "W KEY"},       {KEY_X, "X KEY"},         {KEY_Y, "Y KEY"},         {KEY_Z, "Z KEY"},
};

const char* NameOfKey(uint8_t scanCode) {
  for (const KeyName& key : KEY_NAMES) {
    if (key.scanCode == scanCode) return key.name;
  }
  return nullptr;
}

std::optional<uint8_t> KeyNamed(std::string_view name) {
  const std::string wanted = Upper(name);
  for (const KeyName& key : KEY_NAMES) {
    const std::string_view full = key.name;
    if (wanted == full) return key.scanCode;
    // "s" becomes "S" and matches "S KEY" less its last 4 characters; "left" finds nothing, as
    // "LEFT ARROW" has no such ending.
    if (full.ends_with(" KEY") && wanted == full.substr(0, full.size() - 4)) return key.scanCode;
  }
  return std::nullopt;
}

}  // namespace zelk::dev
