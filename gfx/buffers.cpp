/*
 * Owns the two picture buffers, which must be allocated before RestoreScreen copies from one.
 */
#include "gfx/buffers.h"

#include "gfx/screen.h"

namespace zelk::gfx {

uint8_t* BackgroundBuffer = nullptr;
uint8_t* SheetBuffer = nullptr;
uint8_t shownPalette[platform::PALETTE_BYTES] = {};

void AllocateBuffers() {
  BackgroundBuffer = new uint8_t[TRACK_FILE_SIZE]();
  SheetBuffer = new uint8_t[PICTURE_SIZE]();
}

void ReleaseBuffers() {
  delete[] BackgroundBuffer;
  // Null lets a repeated release delete nothing.
  BackgroundBuffer = nullptr;
  delete[] SheetBuffer;
  SheetBuffer = nullptr;
}

// Copies just the 64,000 pixels, not the palette behind them.
void RestoreScreen() { CopyRect(BackgroundBuffer, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT); }

}  // namespace zelk::gfx
