/*
 * Draws text and numbers glyph by glyph, either on the game's screen or on a layer the caller
 * supplies. The screen functions set the shared cursor and colour, then send each character
 * through DrawGlyph, which moves the cursor on for the next one. DrawTextOn keeps its own cursor,
 * so it leaves that shared state alone.
 */
#include "text/draw_text.h"

#include <cstdio>
#include <optional>
#include <string>

#include "gfx/screen.h"
#include "text/font.h"

namespace zelk::text {
namespace {

constexpr size_t NUMBER_CHARS = 8;

void PutPixel(uint8_t* screen, int offset, uint8_t value) {
  // Cells run on into the next row like the screen's memory does; whatever
  // would fall past its last byte is cut off.
  if (offset < gfx::SCREEN_BYTES) screen[offset] = value;
}

void DrawGlyphPixels(uint8_t* screen, int cursor, int glyph, uint8_t colour) {
  for (int row = 0; row < GLYPH_HEIGHT; ++row) {
    const int rowStart = cursor + row * gfx::SCREEN_WIDTH;
    for (int column = 0; column < GLYPH_WIDTH; ++column) {
      const uint8_t code = GlyphPixel(glyph, row, column);
      if (code == PIXEL_TRANSPARENT) continue;
      PutPixel(screen, rowStart + column, code == PIXEL_SHADOW ? SHADOW_COLOUR : colour);
    }
  }
}

void SetCursor(int x, int y, uint8_t colour) {
  textCursor = static_cast<uint16_t>(y * gfx::SCREEN_WIDTH + x);
  textColour = colour;
}

void DrawGlyphs(std::string_view text) {
  for (char c : text) DrawGlyph(static_cast<uint8_t>(c));
}

}  // namespace

uint16_t textCursor = 0;
uint8_t textColour = 0;

int DrawGlyph(uint8_t code) {
  if (code < 32) return 0;
  if (code == 32) {
    textCursor = static_cast<uint16_t>(textCursor + GLYPH_ADVANCE);
    return 1;
  }
  const std::optional<int> glyph = GlyphIndex(code);
  if (!glyph) return 0;
  DrawGlyphPixels(gfx::Screen(), textCursor, *glyph, textColour);
  textCursor = static_cast<uint16_t>(textCursor + GLYPH_ADVANCE);
  return 1;
}

void DrawChar(int x, int y, uint8_t colour, uint8_t code) {
  SetCursor(x, y, colour);
  DrawGlyph(code);
}

void DrawText(int x, int y, uint8_t colour, std::string_view text) {
  SetCursor(x, y, colour);
  DrawGlyphs(text);
}

void DrawTextOn(uint8_t* layer, int x, int y, uint8_t colour, std::string_view text) {
  int cursor = y * gfx::SCREEN_WIDTH + x;
  for (char c : text) {
    const auto code = static_cast<uint8_t>(c);
    const std::optional<int> glyph = code > 32 ? GlyphIndex(code) : std::nullopt;
    // Codes without a glyph take no room, as in DrawGlyph; a space passes this test and only moves
    // the cursor.
    if (code < 32 || (code > 32 && !glyph)) continue;
    if (glyph) DrawGlyphPixels(layer, cursor, *glyph, colour);
    cursor += GLYPH_ADVANCE;
  }
}

void DrawInt(int x, int y, uint8_t colour, int16_t value) {
  const std::string digits = std::to_string(value);
  SetCursor(x, y, colour);
  DrawGlyphs(std::string_view(digits).substr(0, NUMBER_CHARS));
}

void DrawReal(int x, int y, uint8_t colour, double value) {
  // Two decimals, rounded, no padding; a long number shows its first eight
  // characters only.
  char buffer[512];
  // Even the largest double needs about 313 characters in this format, so the buffer holds any
  // value before the cut to eight.
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  SetCursor(x, y, colour);
  DrawGlyphs(std::string_view(buffer).substr(0, NUMBER_CHARS));
}

void DrawHundredths(int x, int y, uint8_t colour, uint32_t hundredths) {
  char buffer[16];
  char* end = buffer + sizeof buffer;
  char* at = end;
  uint32_t rest = hundredths;
  // Digits are written backwards from the buffer's end, and at least three are made so that 5
  // becomes "0.05". For 1234 the loop puts 4 and 3, then the point, then 2 and 1: "12.34". The
  // largest value takes ten digits and a point, which fits in 16.
  for (int digit = 0; digit < 3 || rest != 0; ++digit) {
    if (digit == 2) *--at = '.';
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  SetCursor(x, y, colour);
  // The cut drops characters from the right: 12345678 is made as "123456.78" and shown as
  // "123456.7".
  DrawGlyphs(std::string_view(at, static_cast<size_t>(end - at)).substr(0, NUMBER_CHARS));
}

}  // namespace zelk::text
