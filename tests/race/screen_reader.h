// Reads text back off a screen: each 7-pixel cell from (x, y) on is matched
// against the font by the pixels that show the given colour, as a player
// would read it. Works on the live screen and on frame dumps alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/font.h"

namespace zelk::testing {

// The character whose glyph body is exactly the pixels of `colour` in the
// cell at (x, y): ' ' for none, '?' when nothing matches. Characters that
// share glyph 0 read as 'A'.
inline char ReadCell(const uint8_t* screen, int x, int y, uint8_t colour) {
  bool mask[text::GLYPH_HEIGHT][text::GLYPH_WIDTH];
  bool any = false;
  for (int r = 0; r < text::GLYPH_HEIGHT; ++r) {
    for (int c = 0; c < text::GLYPH_WIDTH; ++c) {
      const int offset = (y + r) * 320 + x + c;
      mask[r][c] = offset >= 0 && offset < 64000 && screen[offset] == colour;
      any = any || mask[r][c];
    }
  }
  if (!any) return ' ';
  static const std::vector<int> codes = [] {
    std::vector<int> all;
    for (int code = 33; code <= 90; ++code) all.push_back(code);
    for (int code : {142, 143, 153}) all.push_back(code);  // Ä Å Ö
    return all;
  }();
  for (int code : codes) {
    const auto glyph = text::GlyphIndex(static_cast<uint8_t>(code));
    if (!glyph) continue;
    bool same = true;
    for (int r = 0; r < text::GLYPH_HEIGHT && same; ++r) {
      for (int c = 0; c < text::GLYPH_WIDTH && same; ++c) {
        const uint8_t p = text::GlyphPixel(*glyph, r, c);
        const bool body = p != text::PIXEL_TRANSPARENT && p != text::PIXEL_SHADOW;
        same = body == mask[r][c];
      }
    }
    if (same) return *glyph == 0 ? 'A' : static_cast<char>(code);
  }
  return '?';
}

// `cells` characters from (x, y), trailing blanks removed.
inline std::string ReadText(const uint8_t* screen, int x, int y, uint8_t colour, int cells) {
  std::string text;
  for (int i = 0; i < cells; ++i) text += ReadCell(screen, x + 7 * i, y, colour);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The pixels of `colour` anywhere on the screen.
inline int CountColour(const uint8_t* screen, uint8_t colour) {
  int n = 0;
  for (int i = 0; i < 64000; ++i) n += screen[i] == colour;
  return n;
}

}  // namespace zelk::testing
