/*
 * Draws pictures for people to look at, working on copies of the track picture so the track itself
 * stays unchanged. One routine stamps a turned car into a picture; the others choose where the
 * cars go, and the map also swaps the palette so that colour shows the class of each index.
 */
#include "preview.h"

#include <cmath>

#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/geometry.h"

namespace zelk::datagen {

// Works backwards from each screen pixel to a texel, so a turned car has no holes. Undoing the
// vertical squash comes before the rotation: at a scale of 0.75, 3 rows down count as 4 units.
void DrawPreviewCar(Picture& picture, double x, double y, double degrees, int car) {
  const double a = degrees * gfx::DEG_TO_RAD;
  const double c = std::cos(a), s = std::sin(a);
  const auto* bitmap = gfx::carBitmaps[car];
  for (int py = static_cast<int>(y) - 10; py <= static_cast<int>(y) + 10; ++py) {
    for (int px = static_cast<int>(x) - 10; px <= static_cast<int>(x) + 10; ++px) {
      const double dx = px + 0.5 - x, dy = (py + 0.5 - y) / gfx::VERTICAL_SCALE;
      const double along = dx * c + dy * s;
      const double across = -dx * s + dy * c;
      if (along < gfx::CAR_REAR || along >= gfx::CAR_NOSE || across < -gfx::CAR_HALF_WIDTH ||
          across >= gfx::CAR_HALF_WIDTH) {
        continue;
      }
      // The half-open bounds test above keeps u and v below the bitmap's column and row counts.
      const int u = static_cast<int>((along - gfx::CAR_REAR) / (gfx::CAR_NOSE - gfx::CAR_REAR) *
                                     gfx::CAR_BITMAP_COLUMNS);
      const int v = static_cast<int>((across + gfx::CAR_HALF_WIDTH) / (2 * gfx::CAR_HALF_WIDTH) *
                                     gfx::CAR_TEXTURE_ROWS);
      const uint8_t texel = bitmap[v][u];
      if (texel != gfx::TRANSPARENT_TEXEL) picture.Set(px, py, texel);
    }
  }
}

Picture TrackWithCars(const TrackFile& track, const CentreLine& line) {
  Picture picture = track.picture;
  DrawPreviewCar(picture, track.data.car1StartX, track.data.car1StartY, 0, 1);
  DrawPreviewCar(picture, track.data.car2StartX, track.data.car2StartY, 0, 2);
  // A few more round the lap, along the centre line, a little apart.
  const int spots = 7;
  for (int k = 1; k <= spots; ++k) {
    // Dividing by spots + 1 spaces the cars at 1/8 to 7/8 of the lap, so none sits on its very
    // start.
    const double s = line.Length() * k / (spots + 1);
    const Point p = line.PointAt(s);
    const double heading = line.HeadingAt(s);
    // The car travels at its heading; its picture is squashed vertically.
    const double deg =
        std::atan2(std::sin(heading) / gfx::VERTICAL_SCALE, std::cos(heading)) / gfx::DEG_TO_RAD;
    // The 6 pixel shift is at right angles to the heading; at heading 0 the car lies 6 rows below
    // the centre line.
    DrawPreviewCar(picture, p.x - 6 * std::sin(heading), p.y + 6 * std::cos(heading), deg, k % 2 ? 1 : 2);
  }
  return picture;
}

Picture TrackMap(const TrackFile& track) {
  Picture map;
  map.pixels = track.picture.pixels;
  // The pixels keep their indices; only the palette tells the classes apart. The special entries
  // set further down must come after this loop, which would overwrite them.
  for (int i = 0; i < 256; ++i) {
    Rgb& c = map.palette[i];
    if (i <= 32 || i >= 240) {
      c = {40, 40, 50};  // road, no marks
    } else if (i < 192) {
      c = {10, 24, 8};  // rough ground
    } else if (i == 192) {
      c = {30, 30, 30};  // takes marks
    } else if (i < 199) {
      c = {20, 20, 20};
    } else {
      c = {50, 44, 30};  // road art
    }
  }
  // The lines in bright colours (13 and 14 are free in every track palette).
  const auto mark = [&](const TrackLine& line, uint8_t index) {
    for (int y = line.top; y <= line.bottom; ++y) map.Set(line.x, y, index);
  };
  map.palette[13] = {63, 63, 0};
  map.palette[14] = {0, 63, 63};
  mark(track.data.finishLine, 13);
  // Checkpoints are counted from 1, so entry 0 is not drawn.
  for (int i = 1; i <= track.data.checkpointCount; ++i) mark(track.data.checkpoints[i], 14);
  DrawPreviewCar(map, track.data.car1StartX, track.data.car1StartY, 0, 1);
  DrawPreviewCar(map, track.data.car2StartX, track.data.car2StartY, 0, 2);
  for (int i = 3; i <= 12; ++i) map.palette[i] = {63, 10, 10};
  for (int i = 35; i <= 47; ++i) map.palette[i] = {63, 63, 10};
  for (int i = 15; i <= 30; ++i) map.palette[i] = {40, 40, 40};
  return map;
}

}  // namespace zelk::datagen
