// The scroller's built-in text and its decoding into coloured cells.
//
// The text carries colour codes: '%', a double quote, decimal digits and
// another double quote set the colour of the characters that follow. Text
// before the first code is in colour 255.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

namespace zelk::shell {

constexpr int SCROLLER_PIECES = 2;
constexpr size_t SCROLLER_PIECE_MAX = 255;
constexpr int SCROLLER_TRAILING_BLANKS = 50;
constexpr uint8_t SCROLLER_END_MARK = '#';

// Code page 437, in two pieces of at most 255 characters each.
extern const std::array<std::string_view, SCROLLER_PIECES> scrollerSource;

// The three people credited, in the order the credits name them.
extern const std::array<std::string_view, 3> creditedNames;

// Fills scrollerCells from the pieces read in order as one text (the colour
// carries over from one piece to the next), then the trailing blanks and
// the end mark. Returns the number of cells before the end mark.
int BuildScrollerFrom(std::initializer_list<std::string_view> pieces);

}  // namespace zelk::shell
