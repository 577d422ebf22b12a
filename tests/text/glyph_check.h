// Helpers for checking drawn glyphs against their pictures: '#' body,
// 's' shadow, '.' untouched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/screen.h"
#include "screen_fixture.h"

namespace zelk::testing {

using GlyphPicture = std::array<const char*, 8>;

constexpr uint8_t BACKDROP = 77;

inline void FillScreen(uint8_t value) { std::memset(gfx::Screen(), value, gfx::SCREEN_BYTES); }

// Empty string when the 7x8 cell at (x, y) shows `picture` in `colour` over
// the backdrop, else a description of the first difference.
inline std::string CellMismatch(int x, int y, const GlyphPicture& picture, uint8_t colour) {
  const uint8_t* screen = gfx::Screen();
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 7; ++c) {
      const char p = picture[r][c];
      const uint8_t want = p == '#' ? colour : p == 's' ? 1 : BACKDROP;
      const uint8_t got = screen[(y + r) * gfx::SCREEN_WIDTH + x + c];
      if (got != want) {
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": got " + std::to_string(got) +
               ", want " + std::to_string(want);
      }
    }
  }
  return "";
}

// Pixels that differ from the backdrop.
inline int PaintedPixels(int x0, int y0, int width, int height) {
  int n = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) n += gfx::Screen()[y * gfx::SCREEN_WIDTH + x] != BACKDROP;
  return n;
}

inline int PaintedPixelsOnScreen() { return PaintedPixels(0, 0, gfx::SCREEN_WIDTH, gfx::SCREEN_HEIGHT); }

}  // namespace zelk::testing
