// One full-screen picture as the game stores it: 320x200 palette indices,
// row by row from the top, then 256 red, green, blue triples of 0..63.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/buffers.h"
#include "platform/pc/hardware.h"

namespace zelk::datagen {

using platform::SCREEN_BYTES;
using platform::SCREEN_HEIGHT;
using platform::SCREEN_WIDTH;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  std::array<uint8_t, SCREEN_BYTES> pixels{};
  std::array<Rgb, 256> palette{};

  static bool Inside(int x, int y) { return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT; }
  uint8_t At(int x, int y) const { return pixels[y * SCREEN_WIDTH + x]; }
  void Set(int x, int y, uint8_t index) {
    if (Inside(x, y)) pixels[y * SCREEN_WIDTH + x] = index;
  }
  // The file layout: pixels, then the palette.
  std::vector<uint8_t> Bytes() const;
};

}  // namespace zelk::datagen
