// A rectangle of pixels: its top-left corner, its width and its height.
// The fields are 32 bits each, whatever the platform's int: the web page
// reads the screen's changed rectangles straight out of the game's memory
// as four 32-bit numbers a rectangle.
#pragma once

#include <cstdint>

namespace zelk::platform {

struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

}  // namespace zelk::platform
