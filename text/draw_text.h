// Text on the graphics screen in the built-in 7x8 font: each glyph has its
// body in the chosen colour and a one-pixel shadow in palette index 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelk::text {

constexpr int GLYPH_ADVANCE = 7;
constexpr uint8_t SHADOW_COLOUR = 1;

// Screen offset (y * 320 + x) of the next character cell, and its colour.
extern uint16_t textCursor;
extern uint8_t textColour;

// 1 when drawn (or a space); 0 when the code is not drawable.
int DrawGlyph(uint8_t code);
void DrawChar(int x, int y, uint8_t colour, uint8_t code);
// Text in code page 437.
void DrawText(int x, int y, uint8_t colour, std::string_view text);
// The same on a layer of the screen's size that is not the screen (a
// caption's).
void DrawTextOn(uint8_t* layer, int x, int y, uint8_t colour, std::string_view text);
void DrawInt(int x, int y, uint8_t colour, int16_t value);
void DrawReal(int x, int y, uint8_t colour, double value);
// A count of hundredths as DrawReal shows count / 100.0 ("12.34"), made
// without printf: the race display shows one every frame.
void DrawHundredths(int x, int y, uint8_t colour, uint32_t hundredths);

}  // namespace zelk::text
