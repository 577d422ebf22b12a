// The painters' working surface: every pixel holds a ramp and a light level
// (0 darkest .. 1 brightest step of the ramp). Shading, shadows and texture
// act on the level; Resolve turns levels into palette indices with a 4x4
// ordered dither, which gives the shaded surfaces their VGA look.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "palette.h"
#include "picture.h"

namespace zelk::datagen {

struct Cell {
  Ramp ramp;
  double level = 0;
  int tag = 0;  // what the painters put here (see the painter that uses it)
};

class Canvas {
 public:
  Canvas();
  static bool Inside(int x, int y) { return Picture::Inside(x, y); }
  Cell& At(int x, int y) { return cells_[y * SCREEN_WIDTH + x]; }
  const Cell& At(int x, int y) const { return cells_[y * SCREEN_WIDTH + x]; }

  void Paint(int x, int y, const Ramp& ramp, double level, int tag = 0);
  // Moves the level of a shaded pixel; single colours stay as they are.
  void Shade(int x, int y, double delta);
  // The palette index each pixel gets.
  void Resolve(Picture& picture) const;
  uint8_t IndexAt(int x, int y) const;

 private:
  std::vector<Cell> cells_;
};

// Calls fn(x, y) for the pixels of simple shapes (clipped to the screen).
using PixelFn = std::function<void(int x, int y)>;
void ForRect(int x, int y, int w, int h, const PixelFn& fn);
// fn(x, y, d): d is the distance from the centre over the radius, 0..1,
// with the vertical radius ry.
void ForEllipse(double cx, double cy, double rx, double ry, const std::function<void(int, int, double)>& fn);
struct Point {
  double x = 0;
  double y = 0;
};
// A line of the given thickness from a to b.
void ForLine(Point a, Point b, double thickness, const PixelFn& fn);

}  // namespace zelk::datagen
