// Code page 437, the character set of the game's texts and of the console
// screens, to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::platform {

// Characters that code page 437 has; everything else is dropped.
std::vector<uint8_t> Cp437FromUtf8(std::string_view utf8);
// One code page 437 character as UTF-8 (box and block characters included).
std::string Utf8FromCp437(uint8_t code);
std::string Utf8FromCp437(std::string_view cp437);
// The nearest plain ASCII character, for a console that does not speak
// UTF-8: box lines as - = | and their joints as +, blocks as #, the light
// shade as ., letters without their marks (Å as A); what has no likeness '?'.
char AsciiFromCp437(uint8_t code);

}  // namespace zelk::platform
