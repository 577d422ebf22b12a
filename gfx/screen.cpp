#include "gfx/screen.h"

#include <cstring>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "platform/faces/screen.h"
#include "platform/faces/timer.h"

namespace zelk::gfx {

uint8_t* Screen() { return platform::TheScreen().Screen(); }

void SetGraphicsMode() { platform::TheScreen().EnterGraphicsMode(); }

void SetTextMode() { platform::TheScreen().EnterTextMode(); }

void SetPalette(const uint8_t* palette) { platform::TheScreen().UploadPalette(palette); }

uint8_t GetPixel(int16_t x, int16_t y) {
  const int offset = y * SCREEN_WIDTH + x;
  if (offset < 0 || offset >= SCREEN_BYTES) return 0;
  return Screen()[offset];
}

void CopyRect(const uint8_t* source, int sx, int sy, int dx, int dy, int width, int height) {
  uint8_t* screen = Screen();
  int from = sy * SCREEN_WIDTH + sx;
  int to = dy * SCREEN_WIDTH + dx;
  for (int row = 0; row < height; ++row, from += SCREEN_WIDTH, to += SCREEN_WIDTH) {
    // Rows run on linearly, as in the screen's memory; nothing is read or
    // written outside the 64,000 pixel bytes of the source or the screen.
    int begin = 0;
    int end = width;
    if (from + begin < 0) begin = -from;
    if (to + begin < 0) begin = -to;
    if (from + end > SCREEN_BYTES) end = SCREEN_BYTES - from;
    if (to + end > SCREEN_BYTES) end = SCREEN_BYTES - to;
    if (end > begin)
      std::memcpy(screen + to + begin, source + from + begin, static_cast<size_t>(end - begin));
  }
}

void WaitRetrace() {
  // Wait while the display is not in retrace, then while it is: the call
  // returns at the end of a retrace.
  const platform::ScreenFace& screen = platform::TheScreen();
  const uint64_t target = screen.RetracesEnded() + 1;
  while (screen.RetracesEnded() < target) {
    platform::TheTimer().IdleForRetrace("WaitRetrace");
    if (dev::keyWatch != nullptr) dev::keyWatch();
  }
}

namespace {

void FadeStep(const uint8_t* palette, int step) {
  uint8_t scaled[PALETTE_BYTES];
  for (int i = 0; i < PALETTE_BYTES; ++i) scaled[i] = static_cast<uint8_t>((palette[i] * step) >> 6);
  WaitRetrace();
  SetPalette(scaled);
}

}  // namespace

void FadeIn(const uint8_t* palette) {
  uint8_t own[PALETTE_BYTES];
  std::memcpy(own, palette, PALETTE_BYTES);
  for (int step = 0; step <= 63; ++step) FadeStep(own, step);
}

void FadeOut(const uint8_t* palette) {
  uint8_t own[PALETTE_BYTES];
  std::memcpy(own, palette, PALETTE_BYTES);
  for (int step = 63; step >= 0; --step) FadeStep(own, step);
}

// The rectangle's 16-bit start offset is an address in the screen's 64 KiB:
// 0..63,999 are on the screen, the words above lie just before it (the rows
// above the top of a car at the top edge).
int ScreenAddress(int16_t startOffset) {
  const int address = static_cast<uint16_t>(startOffset);
  return address >= SCREEN_BYTES ? address - 65536 : address;
}

void RestoreCarBackground(const DirtyRect& rect) {
  const uint8_t* background = gfx::BackgroundBuffer;
  uint8_t* screen = Screen();
  int offset = ScreenAddress(rect.startOffset);
  const int length = 2 * rect.width;
  for (int row = 0; row < rect.rows; ++row, offset += SCREEN_WIDTH) {
    // One linear range a row; bytes outside the screen are not copied.
    const int begin = offset < 0 ? 0 : offset;
    const int end = offset + length > SCREEN_BYTES ? SCREEN_BYTES : offset + length;
    if (end > begin) std::memcpy(screen + begin, background + begin, static_cast<size_t>(end - begin));
  }
}

void FreeGraphics() { ReleaseCarTextures(); }

}  // namespace zelk::gfx
