// What a name in the hiscore tables may be: what the name entry after a
// race lets a player type. The world records take the same names.
#pragma once

#include <string_view>

namespace zelk::hiscore {

// The most characters a name entry takes.
constexpr int NAME_LENGTH = 22;

// 1..NAME_LENGTH characters of code page 437 that the font draws (capitals,
// digits, Å Ä Ö, space and some punctuation), not all of them spaces.
bool IsHiscoreName(std::string_view name);

}  // namespace zelk::hiscore
