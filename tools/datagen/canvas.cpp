/*
 * Stores a ramp, level and tag for each pixel and turns them into palette indices only at the end.
 * Painters walk a shape with the For functions, whose callbacks can replace a cell with Paint or
 * adjust it with Shade. Resolve must therefore come after all painting and shading that is to
 * show.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace zelk::datagen {

Canvas::Canvas() : cells_(SCREEN_BYTES) {}

void Canvas::Paint(int x, int y, const Ramp& ramp, double level, int tag) {
  if (!Inside(x, y)) return;
  Cell& c = At(x, y);
  c.ramp = ramp;
  c.level = level;
  c.tag = tag;
}

void Canvas::Shade(int x, int y, double delta) {
  if (!Inside(x, y)) return;
  Cell& c = At(x, y);
  // The sum is not clamped here, so overlapping shadows add up, even below 0; IndexAt clamps when
  // it reads the level.
  if (c.ramp.count > 1) c.level += delta;
}

uint8_t Canvas::IndexAt(int x, int y) const {
  const Cell& c = At(x, y);
  if (c.ramp.count <= 1) return static_cast<uint8_t>(c.ramp.first);
  // With four steps and level 0.5 this is 1.5: a Bayer value of 0.5 picks step 2, one of 0.25
  // picks step 1.
  const double steps = std::clamp(c.level, 0.0, 1.0) * (c.ramp.count - 1);
  return c.ramp.Step(static_cast<int>(std::floor(steps + Bayer(x, y))));
}

void Canvas::Resolve(Picture& picture) const {
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) picture.pixels[y * SCREEN_WIDTH + x] = IndexAt(x, y);
  }
}

void ForRect(int x, int y, int w, int h, const PixelFn& fn) {
  for (int yy = std::max(y, 0); yy < std::min(y + h, SCREEN_HEIGHT); ++yy) {
    for (int xx = std::max(x, 0); xx < std::min(x + w, SCREEN_WIDTH); ++xx) fn(xx, yy);
  }
}

void ForEllipse(double cx, double cy, double rx, double ry, const std::function<void(int, int, double)>& fn) {
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - rx)));
  const int x1 = std::min(SCREEN_WIDTH - 1, static_cast<int>(std::ceil(cx + rx)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - ry)));
  const int y1 = std::min(SCREEN_HEIGHT - 1, static_cast<int>(std::ceil(cy + ry)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Pixels are measured at their centres, hence the half.
      const double dx = (x + 0.5 - cx) / rx;
      const double dy = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d <= 1.0) fn(x, y, d);
    }
  }
}

void ForLine(Point a, Point b, double thickness, const PixelFn& fn) {
  const double r = thickness / 2;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - r)));
  const int x1 = std::min(SCREEN_WIDTH - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r)));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - r)));
  const int y1 = std::min(SCREEN_HEIGHT - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r)));
  const double dx = b.x - a.x, dy = b.y - a.y;
  // The floor avoids dividing by zero when both ends coincide; the line is then a dot around a.
  const double len2 = std::max(dx * dx + dy * dy, 1e-9);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
      // Clamping the projection to the segment gives the line round ends.
      const double t = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
      const double ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= r * r) fn(x, y);
    }
  }
}

}  // namespace zelk::datagen
