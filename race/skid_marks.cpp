#include "race/skid_marks.h"

#include <cmath>

#include "gfx/buffers.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "math/trig.h"
#include "race/car.h"

namespace zelk::race {

int SkidShade(double slideAngle) {
  // Rounding is to the nearest whole number, halves to the even one (the
  // default rounding mode); an angle of 7.5 degrees still gives 192.
  const double shade = SKID_SHADE_BASE + std::nearbyint(std::fabs(slideAngle) / SKID_ANGLE_STEP);
  if (shade > SKID_SHADE_LAST) return SKID_SHADE_LAST;
  if (!(shade >= SKID_SHADE_FIRST)) return SKID_SHADE_FIRST;  // NaN as well
  return static_cast<int>(shade);
}

void PaintSkidMark(uint8_t* picture, double px, double py, int shade) {
  const double x = std::nearbyint(px);
  const double y = std::nearbyint(py);
  // A car at the edge of the screen puts a wheel up to two pixels outside
  // the picture. Those points have no pixel: the palette and the track data
  // behind the pixels must never take a mark.
  if (!(x >= 0 && x < gfx::SCREEN_WIDTH && y >= 0 && y < gfx::SCREEN_HEIGHT)) return;
  uint8_t& pixel = picture[static_cast<int>(y) * gfx::SCREEN_WIDTH + static_cast<int>(x)];
  if (pixel >= MARKABLE_FIRST && pixel <= MARKABLE_LAST && shade > pixel) pixel = static_cast<uint8_t>(shade);
}

void LaySkidMarks(const Car& c) {
  const double a = c.facing * gfx::DEG_TO_RAD;
  const double across = WHEEL_OFFSET * math::Sin(a);
  const double along = WHEEL_OFFSET * math::Cos(a);
  const int shade = SkidShade(c.facing - c.heading);
  PaintSkidMark(gfx::BackgroundBuffer, c.x + across, c.y - along, shade);
  PaintSkidMark(gfx::BackgroundBuffer, c.x - across, c.y + along, shade);
}

}  // namespace zelk::race
