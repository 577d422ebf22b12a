// The keys a car can be driven with, and the names the key setup shows for
// them (and the settings file keeps them by).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelk::dev {

struct KeyName {
  uint8_t scanCode;
  const char* name;
};

constexpr int BINDABLE_KEYS = 32;
extern const KeyName KEY_NAMES[BINDABLE_KEYS];

// The name of a bindable key; nullptr for any other scan code.
const char* NameOfKey(uint8_t scanCode);
// The bindable key of that name ("S KEY", "LEFT ARROW"), upper or lower
// case, the letters' " KEY" optional ("s" is "S KEY"); nothing for any other
// text.
std::optional<uint8_t> KeyNamed(std::string_view name);

}  // namespace zelk::dev
