// The built-in 7x8 font: one glyph per drawable character, each pixel either
// transparent, shadow (palette index 1) or body (the text colour).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zelk::text {

constexpr int GLYPH_WIDTH = 7;
constexpr int GLYPH_HEIGHT = 8;
constexpr int GLYPH_COUNT = 57;

// Pixel codes as stored: anything other than these two counts as body.
constexpr uint8_t PIXEL_TRANSPARENT = 0;
constexpr uint8_t PIXEL_SHADOW = 1;
constexpr uint8_t PIXEL_BODY = 16;

// Every glyph's pixel codes, row by row (made from the font's pictures).
using GlyphPixels = std::array<std::array<std::array<uint8_t, GLYPH_WIDTH>, GLYPH_HEIGHT>, GLYPH_COUNT>;
extern const GlyphPixels GLYPH_PIXELS;

// Pixel code of glyph `glyph` (0..56) at row 0..7, column 0..6.
inline uint8_t GlyphPixel(int glyph, int row, int column) { return GLYPH_PIXELS[glyph][row][column]; }

// The glyph that draws `code` (code page 437), if it has one. Space has no
// glyph: it only moves the cursor.
std::optional<int> GlyphIndex(uint8_t code);

}  // namespace zelk::text
