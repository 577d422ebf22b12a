// The gravel pit: terraces cut into the ground around the pit floor, heaps
// of sorted gravel, boulders and a conveyor on its legs.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "scenery.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

// The light comes from the top left.
constexpr double kLightX = -0.6, kLightY = -0.8;

double BeyondRoad(const SceneryContext& c, double x, double y) {
  return std::abs(c.line.Nearest(x, y).lateral) - c.halfWidth;
}

// quarry STEP LEVELS SIDE: on the SIDE of the road (left, right or both, as
// the race runs) the ground rises in terraces STEP pixels deep, LEVELS of
// them, up to the untouched ground at the rim; elsewhere lies the pit floor.
void Quarry(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  const double step = line.Real(1);
  const int levels = line.Int(2);
  const std::string& side = line.Word(3);
  if (side != "left" && side != "right" && side != "both") line.Fail("the terraces rise left, right or both");
  const Ramp& pit = c.palette.Get("pit");
  const Ramp& rim = c.palette.Get("rim");
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Terraces wander a little, as dug ground does.
      const double wander = (Fractal(px, py, 20, c.seed + 201) - 0.5) * step * 0.8;
      const double lateral = c.line.Nearest(px, py).lateral;
      const bool rising = side == "both" || (side == "left") == (lateral < 0);
      const double d = rising ? std::abs(lateral) - c.halfWidth - 4 + wander : 0;
      const double t = std::max(0.0, d / step);
      const int k = static_cast<int>(std::floor(t));
      const double f = t - k;
      const double grain = Random01(x, y, c.seed + 202) - 0.5;
      const double patch = Fractal(px, py, 9, c.seed + 203) - 0.5;
      if (k >= levels) {
        c.canvas.Paint(x, y, rim, 0.5 + patch * 0.5 + grain * 0.3, TAG_GROUND);
        continue;
      }
      double level = 0.36 + 0.07 * k + patch * 0.3 + grain * 0.28;
      if (k >= 1 && f < 0.32) {
        // The wall up from the terrace below, shaded by the way it faces.
        const double gx = BeyondRoad(c, px + 1, py) - BeyondRoad(c, px - 1, py);
        const double gy = BeyondRoad(c, px, py + 1) - BeyondRoad(c, px, py - 1);
        const double len = std::max(1e-6, std::hypot(gx, gy));
        const double facing = -(gx * kLightX + gy * kLightY) / len;  // > 0: faces the light
        level = 0.4 + 0.6 * facing + grain * 0.15;
      } else if (k >= 1 && f < 0.42) {
        level += 0.25;  // the lip at the top of the wall
      } else if (k + 1 < levels + 1 && f > 0.82 && d > 0) {
        level -= 0.15;  // the foot of the next wall lies in its shade
      }
      c.canvas.Paint(x, y, pit, level, TAG_GROUND);
    }
  }
}

// heap X Y RADIUS RAMP: a cone of sorted gravel or sand.
void Heap(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const double cx = line.Real(1), cy = line.Real(2), r = line.Real(3);
  const Ramp& ramp = c.palette.Get(line.Word(4));
  ForEllipse(cx + r * 0.5, cy + r * 0.4, r, r * 0.9,
             [&](int x, int y, double) { ShadeGround(c.canvas, x, y, -0.25); });
  ForEllipse(cx, cy, r, r * 0.92, [&](int x, int y, double d) {
    const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
    const double len = std::max(1e-6, std::hypot(dx, dy));
    // A cone: its slope faces outwards everywhere, a little up.
    const double facing = (dx / len) * kLightX + (dy / len) * kLightY;
    const double grain = Random01(x, y, c.seed + 211) - 0.5;
    // Stones roll down to the foot of the heap and gather there.
    const double foot = d > 0.85 ? -0.1 + (Random01(x / 2, y / 2, c.seed + 212) - 0.5) * 0.4 : 0.0;
    // The lit flank and the shaded one meet along a fairly sharp line.
    const double slope = std::tanh(2.5 * facing) * std::min(1.0, d * 4);
    PutOffRoad(c.canvas, x, y, ramp, 0.48 + 0.45 * slope + grain * 0.22 + foot, TAG_OBJECT);
  });
}

// boulder X Y RADIUS: a lumpy rock.
void Boulder(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  const double cx = line.Real(1), cy = line.Real(2), r = line.Real(3);
  const Ramp& rock = c.palette.Get("rock");
  const uint32_t seed = Hash(line.Int(1), line.Int(2), c.seed + 221);
  ForEllipse(cx + 1.5, cy + 1.2, r, r * 0.85,
             [&](int x, int y, double) { ShadeGround(c.canvas, x, y, -0.3); });
  ForEllipse(cx, cy, r * 1.2, r * 1.1, [&](int x, int y, double) {
    const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / (r * 0.9);
    const double edge = 1.0 + 0.25 * (ValueNoise(std::atan2(dy, dx) * 2 + 5, 0, 1, seed) - 0.5) * 2;
    const double d = std::hypot(dx, dy) / edge;
    if (d > 1) return;
    const double nz = std::sqrt(1 - d * d);
    const double light = std::max(0.0, (dx * kLightX + dy * kLightY) / edge * 0.8 + nz * 0.5);
    const double facet = ValueNoise(x, y, 2.5, seed + 1) - 0.5;
    PutOffRoad(c.canvas, x, y, rock, 0.1 + 0.75 * light + facet * 0.3, TAG_OBJECT);
  });
}

// conveyor X1 Y1 X2 Y2: a belt on a steel frame, standing on legs.
void Conveyor(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const Point a{line.Real(1), line.Real(2)}, b{line.Real(3), line.Real(4)};
  const Ramp& steel = c.palette.Get("steel");
  const Ramp& sand = c.palette.Get("sand");
  // Its shadow falls well away from it: it stands high.
  ForLine({a.x + 5, a.y + 4}, {b.x + 5, b.y + 4}, 5,
          [&](int x, int y) { ShadeGround(c.canvas, x, y, -0.3); });
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
  ForLine(a, b, 5, [&](int x, int y) {
    const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
    const double across = -px * uy + py * ux;  // -2.5 .. 2.5
    const double along = px * ux + py * uy;
    if (std::abs(across) > 1.6) {
      const bool strut = static_cast<int>(along) % 6 == 0;
      PutOffRoad(c.canvas, x, y, steel, across < 0 ? (strut ? 1.0 : 0.75) : (strut ? 0.5 : 0.25), TAG_OBJECT);
    } else {
      PutOffRoad(c.canvas, x, y, sand, 0.55 + (Random01(x, y, c.seed + 231) - 0.5) * 0.5, TAG_OBJECT);
    }
  });
}

// ruts X1 Y1 X2 Y2: the tracks of heavy wheels across the pit floor.
void Ruts(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const Point a{line.Real(1), line.Real(2)}, b{line.Real(3), line.Real(4)};
  const double len = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y));
  const double nx = -(b.y - a.y) / len * 2.5, ny = (b.x - a.x) / len * 2.5;
  for (int side = -1; side <= 1; side += 2) {
    ForLine({a.x + nx * side, a.y + ny * side}, {b.x + nx * side, b.y + ny * side}, 1.4, [&](int x, int y) {
      if (Random01(x, y, c.seed + 241) < 0.8) ShadeGround(c.canvas, x, y, -0.18);
    });
  }
}

}  // namespace

void AddPitScenery(std::map<std::string, SceneryKind>& kinds) {
  kinds["quarry"] = {true, Quarry};
  kinds["heap"] = {false, Heap};
  kinds["boulder"] = {false, Boulder};
  kinds["conveyor"] = {false, Conveyor};
  kinds["ruts"] = {true, Ruts};
}

}  // namespace zelk::datagen
