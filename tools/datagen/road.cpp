/*
 * Paints the road by asking, for each pixel, how far its centre lies from the centre line and what
 * part of the lap is nearest. Distance from the edge then picks verge, kerb, edge line or asphalt,
 * in that order, and the first match ends the work on that pixel. The finish line and grid boxes
 * come last because they look for road tags left by that pass. Gravel traps are shaped in polar
 * coordinates around each bend and need to be painted before the road, which covers their inner
 * rim.
 */
#include "road.h"

#include <cmath>
#include <numbers>

#include "noise.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

constexpr double kPi = std::numbers::pi;

// Angle of (x, y) around a bend's centre, measured from its start in the
// direction of the race, in -pi..pi.
double AngleInBend(const PathElement& bend, double x, double y) {
  // The sign flip makes angles grow in the direction of travel for both left and right bends. The
  // remainder then removes the jump of atan2: a start angle of 3 and a point at -3 give -6, which
  // becomes about 0.28.
  double rel =
      (std::atan2(y - bend.centre.y, x - bend.centre.x) - bend.startAngle) * (bend.sweep > 0 ? 1 : -1);
  rel = std::remainder(rel, 2 * kPi);
  return rel;
}

// Whether the kerbs of a bend reach the nearest point of the line.
bool InKerbZone(const CentreLine& line, const PathQuery& q, const RoadStyle& style) {
  const auto& elements = line.Elements();
  const PathElement& e = elements[q.element];
  const auto& corners = line.Corners();
  if (!style.kerbs) return false;
  if (e.arc) return !corners[e.corner].noKerbs;
  // The lap is closed, so the neighbours wrap round at both ends of the list. A straight borrows
  // the kerbs of the bend it touches, for kerbReach at either end, and each neighbour needs a
  // valid corner index.
  const size_t n = elements.size();
  const PathElement& before = elements[(q.element + n - 1) % n];
  const PathElement& after = elements[(q.element + 1) % n];
  const double local = q.s - e.s0;
  if (local < style.kerbReach && !corners[before.corner].noKerbs) return true;
  if (e.length - local < style.kerbReach && !corners[after.corner].noKerbs) return true;
  return false;
}

// Sets tyres along the outer edge of a gravel trap. The radius follows the same square root of a
// sine as the gravel in PaintGravelTraps, plus 2.5, so the two curves must be changed together.
void PaintTyreWall(Canvas& canvas, const PathElement& bend, double innerRadius, double lo, double hi,
                   double depth, const Ramp& tyre) {
  const double span = hi - lo;
  const double step = 3.2;
  const double outer = innerRadius + depth + 2.5;
  // The spacing is measured at the widest radius. Tyres 3.4 across stand at most about 3.2 apart,
  // so they touch or overlap.
  const int count = static_cast<int>(span * outer / step);
  for (int k = 0; k <= count; ++k) {
    const double rel = lo + span * k / std::max(count, 1);
    const double t = (rel - lo) / span;
    const double r = innerRadius + depth * std::sqrt(std::sin(kPi * t)) + 2.5;
    // Leaves out the tyres near both tips, roughly the first and last 8 percent of the span, where
    // the trap narrows to nothing.
    if (std::sin(kPi * t) < 0.25) continue;
    const double angle = bend.startAngle + rel * (bend.sweep > 0 ? 1 : -1);
    const double cx = bend.centre.x + r * std::cos(angle);
    const double cy = bend.centre.y + r * std::sin(angle);
    ForEllipse(cx, cy, 1.7, 1.7, [&](int x, int y, double d) {
      const double light = (x + 0.5 - cx) * -0.3 + (y + 0.5 - cy) * -0.3;
      canvas.Paint(x, y, tyre, std::clamp(0.35 + light - d * 0.3, 0.0, 1.0), TAG_OBJECT);
    });
  }
}

}  // namespace

void PaintGravelTraps(Canvas& canvas, const CentreLine& line, const TrackSource& track,
                      const Palette& palette) {
  const RoadStyle& style = track.style;
  const Ramp& gravel = palette.Get("gravel");
  const Ramp& tyre = palette.Get("tyre");
  const double half = track.width / 2;
  for (const PathElement& bend : line.Elements()) {
    if (!bend.arc || !line.Corners()[bend.corner].gravelTrap) continue;
    // The trap starts 0.25 radians before the bend and runs 0.55 past its end, on the outside
    // only: a sweep of 1.5 gives -0.25 to 2.05.
    const double lo = -0.25;
    const double hi = std::abs(bend.sweep) + 0.55;
    // Starts one pixel inside the road edge, so that no bare ground shows between road and gravel.
    const double inner = bend.radius + half - 1;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < SCREEN_WIDTH; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double r = std::hypot(px - bend.centre.x, py - bend.centre.y);
        // A cheap test against the greatest depth, ahead of the angle and the noise; the true
        // curved edge is tested below.
        if (r < inner || r > inner + style.trapDepth + 1) continue;
        const double rel = AngleInBend(bend, px, py);
        if (rel < lo || rel > hi) continue;
        const double t = (rel - lo) / (hi - lo);
        // Full depth in the middle, none at the tips: a sixth of the way along, the sine is 0.5
        // and the depth about 0.71 of the full one.
        const double depth = style.trapDepth * std::sqrt(std::sin(kPi * t));
        if (r > inner + depth) continue;
        const double grain = Random01(x, y, track.seed + 77) - 0.5;
        const double drift = Fractal(px, py, 12, track.seed + 78) - 0.5;
        canvas.Paint(x, y, gravel, 0.55 + grain * 0.5 + drift * 0.3, TAG_TRAP);
      }
    }
    PaintTyreWall(canvas, bend, inner, lo, hi, style.trapDepth, tyre);
  }
}

void PaintRoad(Canvas& canvas, const CentreLine& line, const TrackSource& track, const Palette& palette) {
  const RoadStyle& style = track.style;
  const Ramp asphalt = palette.Get("asphalt");
  const Ramp& specks = palette.Get("asphalt-speck");
  // Kerbs and lines only where the style has them: their colours need not
  // be in the palette otherwise.
  const Ramp kerbA = style.kerbs ? palette.Get("kerb-a") : Ramp{};
  const Ramp kerbB = style.kerbs ? palette.Get("kerb-b") : Ramp{};
  const Ramp marking = style.edgeLines || style.gridBoxes ? palette.Get("road-line") : Ramp{};
  const double half = track.width / 2;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const PathQuery q = line.Nearest(x + 0.5, y + 0.5);
      const double d = std::abs(q.lateral);
      // The shade fades linearly from -0.22 at the road edge to nothing two pixels out; one pixel
      // out it is -0.11.
      if (d > half) {
        // The ground right beside the road lies a little in its shade.
        if (d <= half + 2.0) canvas.Shade(x, y, -0.22 * (half + 2.0 - d) / 2.0);
        continue;
      }
      const bool kerbZone = InKerbZone(line, q, style);
      if (kerbZone && d > half - style.kerbWidth) {
        // Floor keeps the stripes equally long on both sides of zero, where a plain cast would
        // join two of them.
        const bool a = static_cast<int>(std::floor(q.along / style.kerbStripe)) % 2 == 0;
        // The innermost pixel of the kerb takes the low end of its ramp, which sets it off from
        // the asphalt.
        const bool innerEdge = d < half - style.kerbWidth + 1;
        canvas.Paint(x, y, a ? kerbA : kerbB, innerEdge ? 0.0 : 1.0, TAG_KERB);
        continue;
      }
      // With a road 20 wide this is the band from 7.4 to 8.6 off the centre line, on both sides.
      if (style.edgeLines && !kerbZone && d > half - 2.6 && d <= half - 1.4) {
        canvas.Paint(x, y, marking, 1.0, TAG_MARKING);
        continue;
      }
      // Loose stones gather along the edges of an unkerbed road.
      const bool edge = style.stones && d > half - 2.5;
      // Two different seeds keep the choice of a speck independent of its shade; with one seed,
      // only low values would ever reach the ramp.
      if (Random01(x, y, track.seed + 5) < (edge ? 0.45 : style.specks)) {
        canvas.Paint(x, y, specks, Random01(x, y, track.seed + 6), TAG_MARKING);
      } else {
        canvas.Paint(x, y, asphalt, 0, TAG_ROAD);
      }
    }
  }
  // The finish line: a chequered band across the road, two blocks wide.
  const Ramp& checkDark = palette.Get("check-dark");
  const Ramp& checkLight = palette.Get("check-light");
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    // Four columns make two blocks: for a finish at 100, columns 99 and 100 share one colour and
    // 101 and 102 the other, swapping every two rows.
    for (int x = track.finish.x - 1; x <= track.finish.x + 2; ++x) {
      if (!Canvas::Inside(x, y) || !IsRoadTag(canvas.At(x, y).tag)) continue;
      // Keeps the band off other stretches of road that cross the same columns farther up or down.
      if (std::abs(y - track.finish.y) > track.width) continue;
      const bool dark = ((x - track.finish.x + 1) / 2 + y / 2) % 2 == 0;
      canvas.Paint(x, y, dark ? checkDark : checkLight, 1.0, TAG_MARKING);
    }
  }
  if (!style.gridBoxes) return;
  // A painted box in front of each car's start position.
  for (const StartSpot& s : track.starts) {
    const auto mark = [&](int x, int y) {
      if (Canvas::Inside(x, y) && IsRoadTag(canvas.At(x, y).tag))
        canvas.Paint(x, y, marking, 1.0, TAG_MARKING);
    };
    // A bracket open towards the car: a start at (50, 80) gets column 61 over rows 76 to 84, with
    // arms over columns 57 to 60.
    for (int y = s.y - 4; y <= s.y + 4; ++y) mark(s.x + 11, y);
    for (int x = s.x + 7; x <= s.x + 10; ++x) {
      mark(x, s.y - 4);
      mark(x, s.y + 4);
    }
  }
}

}  // namespace zelk::datagen
