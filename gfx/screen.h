// The lowest drawing layer: the 320x200 256-colour screen, its palette,
// fades, the display retrace, rectangle copies and the background restore
// behind each car.
#pragma once

#include <cstdint>

#include "platform/pc/hardware.h"

namespace zelk::gfx {

using platform::PALETTE_BYTES;
using platform::SCREEN_BYTES;
using platform::SCREEN_HEIGHT;
using platform::SCREEN_WIDTH;

// The area behind a car that must be put back before it is drawn again.
struct DirtyRect {
  int16_t startOffset = 0;  // screen offset of the top-left pixel, even
  uint16_t width = 0;       // in units of 2 pixels
  uint16_t rows = 0;
};

// The screen's 64,000 bytes, pixel (x, y) at y * 320 + x.
uint8_t* Screen();

void SetGraphicsMode();
void SetTextMode();
void SetPalette(const uint8_t* palette);
uint8_t GetPixel(int16_t x, int16_t y);
void CopyRect(const uint8_t* source, int sx, int sy, int dx, int dy, int width, int height);
void WaitRetrace();
void FadeIn(const uint8_t* palette);
void FadeOut(const uint8_t* palette);
// The screen offset a DirtyRect's 16-bit start offset stands for: words
// 64,000 and above lie before the screen.
int ScreenAddress(int16_t startOffset);
// Puts the track picture back over a car's rectangle.
void RestoreCarBackground(const DirtyRect& rect);
void FreeGraphics();

}  // namespace zelk::gfx
