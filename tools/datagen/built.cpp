// Things people built beside a circuit: stands, buildings, concrete, fences,
// tyre walls, parked cars and the dark strip behind the race display.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "scenery.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

// A rectangle's shadow, cast down and to the right.
void RectShadow(Canvas& canvas, int x, int y, int w, int h, int dx, int dy, double strength) {
  for (int yy = y + dy; yy < y + h + dy; ++yy) {
    for (int xx = x + dx; xx < x + w + dx; ++xx) {
      if (xx >= x && xx < x + w && yy >= y && yy < y + h) continue;
      ShadeGround(canvas, xx, yy, -strength);
    }
  }
}

// concrete X Y W H: paved ground in slabs.
void Concrete(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const Ramp& concrete = c.palette.Get("concrete");
  ForRect(x0, y0, w, h, [&](int x, int y) {
    const bool joint = (x - x0) % 16 == 15 || (y - y0) % 12 == 11;
    const double grain = Random01(x, y, c.seed + 51) - 0.5;
    const double stain = Fractal(x, y, 10, c.seed + 52) - 0.5;
    PutOffRoad(c.canvas, x, y, concrete, (joint ? 0.3 : 0.55) + grain * 0.18 + stain * 0.2, TAG_GROUND);
  });
}

// building X Y W H: a flat roof with a raised edge, vents and its shadow.
void Building(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const Ramp& roof = c.palette.Get("roof");
  RectShadow(c.canvas, x0, y0, w, h, 4, 3, 0.3);
  ForRect(x0, y0, w, h, [&](int x, int y) {
    const int ex = std::min(x - x0, x0 + w - 1 - x), ey = std::min(y - y0, y0 + h - 1 - y);
    double level = 0.5 + (Random01(x, y, c.seed + 61) - 0.5) * 0.12;
    if (std::min(ex, ey) == 0) {
      level = (x == x0 || y == y0) ? 0.95 : 0.15;  // the parapet catches the light
    } else if (std::min(ex, ey) == 1) {
      level = (x == x0 + 1 || y == y0 + 1) ? 0.3 : 0.6;  // and shades the roof inside it
    }
    PutOffRoad(c.canvas, x, y, roof, level, TAG_OBJECT);
  });
  // Vents along the middle of the roof.
  Scatter scatter(Hash(x0, y0, c.seed + 62));
  for (int vx = x0 + 5; vx + 4 < x0 + w - 3; vx += scatter.Int(9, 15)) {
    const int vy = y0 + h / 2 - 1;
    ForRect(vx, vy, 3, 3, [&](int x, int y) {
      PutOffRoad(c.canvas, x, y, roof, (x == vx || y == vy) ? 0.9 : 0.7, TAG_OBJECT);
    });
    ShadeGround(c.canvas, vx + 3, vy + 1, -0.25, true);
    ShadeGround(c.canvas, vx + 1, vy + 3, -0.25, true);
    ShadeGround(c.canvas, vx + 3, vy + 3, -0.25, true);
  }
}

// Where a pixel lies in a stand: rows back from its open front, and along it.
struct StandPlace {
  int back;
  int along;
};

StandPlace PlaceInStand(const std::string& side, int x0, int y0, int w, int h, int x, int y) {
  if (side == "down") return {y0 + h - 1 - y, x - x0};
  if (side == "up") return {y - y0, x - x0};
  if (side == "right") return {x0 + w - 1 - x, y - y0};
  return {x - x0, y - y0};
}

// stand X Y W H SIDE: a grandstand whose open side (up, down, left, right)
// faces the track: a roof at the back, terraces of spectators in front.
void Stand(SceneryContext& c, const SourceLine& line) {
  line.Expect(6, 6);
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const std::string& side = line.Word(5);
  if (side != "up" && side != "down" && side != "left" && side != "right") {
    line.Fail("a stand faces up, down, left or right");
  }
  const int depth = side == "up" || side == "down" ? h : w;
  const int roofFront = depth - std::max(3, depth * 2 / 5);
  const Ramp& roof = c.palette.Get("stand-roof");
  const Ramp& seats = c.palette.Get("seat");
  const Ramp& crowd = c.palette.Get("crowd");
  RectShadow(c.canvas, x0, y0, w, h, 4, 3, 0.3);
  ForRect(x0, y0, w, h, [&](int x, int y) {
    const StandPlace at = PlaceInStand(side, x0, y0, w, h, x, y);
    if (at.back >= roofFront) {
      // The roof: ribbed sheet metal with a bright front edge.
      double level = at.along % 3 == 0 ? 0.75 : 0.5;
      if (at.back == roofFront) level = 0.95;
      if (at.back == depth - 1) level = 0.2;
      PutOffRoad(c.canvas, x, y, roof, level + (Random01(x, y, c.seed + 71) - 0.5) * 0.08, TAG_OBJECT);
    } else if (at.back == 0) {
      // The railing along the front.
      PutOffRoad(c.canvas, x, y, seats, at.along % 4 == 0 ? 0.2 : 0.95, TAG_OBJECT);
    } else if (at.back % 2 == 0) {
      // A step between two rows; darker at the back, in the roof's shade.
      PutOffRoad(c.canvas, x, y, seats, at.back >= roofFront - 2 ? 0.0 : 0.25, TAG_OBJECT);
    } else if (const uint32_t h2 = Hash(x, y, c.seed + 72); h2 % 7 < 5) {
      // A spectator. Crowd colours are unrelated colours: one exact step each.
      const double pick = static_cast<double>((h2 >> 8) % crowd.count) / std::max(crowd.count - 1, 1);
      PutOffRoad(c.canvas, x, y, crowd, pick, TAG_OBJECT);
    } else {
      PutOffRoad(c.canvas, x, y, seats, at.back >= roofFront - 2 ? 0.3 : 0.55, TAG_OBJECT);
    }
  });
}

// fence X1 Y1 X2 Y2: a wire catch fence on posts.
void Fence(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const Point a{line.Real(1) + 0.5, line.Real(2) + 0.5}, b{line.Real(3) + 0.5, line.Real(4) + 0.5};
  const Ramp& fence = c.palette.Get("fence");
  ForLine({a.x + 1, a.y + 1}, {b.x + 1, b.y + 1}, 1.0,
          [&](int x, int y) { ShadeGround(c.canvas, x, y, -0.2); });
  ForLine(a, b, 1.0,
          [&](int x, int y) { PutOffRoad(c.canvas, x, y, fence, (x + y) % 4 == 0 ? 0.2 : 0.8, TAG_OBJECT); });
}

// tyres X1 Y1 X2 Y2: a wall of stacked tyres.
void Tyres(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const double ax = line.Real(1), ay = line.Real(2), bx = line.Real(3), by = line.Real(4);
  const Ramp& tyre = c.palette.Get("tyre");
  const double length = std::hypot(bx - ax, by - ay);
  const int count = std::max(1, static_cast<int>(length / 3.2));
  for (int i = 0; i <= count; ++i) {
    const double cx = ax + (bx - ax) * i / count + 0.5, cy = ay + (by - ay) * i / count + 0.5;
    ForEllipse(cx + 1, cy + 1, 1.8, 1.8, [&](int x, int y, double) { ShadeGround(c.canvas, x, y, -0.2); });
    ForEllipse(cx, cy, 1.8, 1.8, [&](int x, int y, double d) {
      const double light = -(x + 0.5 - cx) * 0.3 - (y + 0.5 - cy) * 0.3;
      PutOffRoad(c.canvas, x, y, tyre, std::clamp(0.35 + light - d * 0.3, 0.0, 1.0), TAG_OBJECT);
    });
  }
}

// parking X Y W H: rows of parked cars.
void Parking(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const Ramp& paint = c.palette.Get("parked");
  const Ramp& glass = c.palette.Get("tyre");
  Scatter scatter(Hash(x0, y0, c.seed + 81));
  for (int y = y0; y + 7 <= y0 + h; y += 9) {
    for (int x = x0; x + 4 <= x0 + w; x += 6) {
      if (scatter.Int(0, 9) < 2) continue;  // an empty bay
      const double colour =
          static_cast<double>(scatter.Int(0, paint.count - 1)) / std::max(paint.count - 1, 1);
      RectShadow(c.canvas, x, y, 4, 7, 1, 1, 0.3);
      ForRect(x, y, 4, 7, [&](int px, int py) {
        const int r = py - y;
        if (r == 2 || r == 5) {
          PutOffRoad(c.canvas, px, py, glass, 0.7, TAG_OBJECT);
        } else {
          PutOffRoad(c.canvas, px, py, paint, colour, TAG_OBJECT);
        }
      });
    }
  }
}

// spectators X Y W H SHARE: people standing on the grass banks, each a
// dot of colour with a shadow; SHARE of the ground taken, 0..1.
void Spectators(SceneryContext& c, const SourceLine& line) {
  line.Expect(6, 6);
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const double share = line.Real(5);
  const Ramp& crowd = c.palette.Get("crowd");
  ForRect(x0, y0, w, h, [&](int x, int y) {
    if ((x + y) % 2 != 0 || Random01(x, y, c.seed + 101) >= share) return;
    if (Canvas::Inside(x, y) && c.canvas.At(x, y).tag != TAG_GROUND) return;
    const uint32_t pick = Hash(x, y, c.seed + 102) % crowd.count;
    ShadeGround(c.canvas, x + 1, y + 1, -0.3);
    PutOffRoad(c.canvas, x, y, crowd, static_cast<double>(pick) / std::max(crowd.count - 1, 1), TAG_OBJECT);
  });
}

// strip KIND: the bottom eight rows, behind the race display; dark.
void Strip(SceneryContext& c, const SourceLine& line) {
  line.Expect(2, 2);
  const std::string& kind = line.Word(1);
  const Ramp& dark = c.palette.Get("strip");
  for (int x = 0; x < SCREEN_WIDTH; ++x) ShadeGround(c.canvas, x, 191, -0.3, true);
  for (int y = 192; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      double level;
      if (kind == "hedge") {
        const double leaf = Fractal(x, y, 3, c.seed + 91) - 0.5;
        level = 0.45 + leaf * 0.8 + (Random01(x, y, c.seed + 92) - 0.5) * 0.3 - (y == 192 ? 0.25 : 0);
      } else if (kind == "wall") {
        const bool mortar = y % 4 == 3 || (x + (y / 4 % 2) * 4) % 8 == 0;
        level = (mortar ? 0.15 : 0.5) + (Random01(x, y, c.seed + 93) - 0.5) * 0.2 - (y == 192 ? 0.2 : 0);
      } else if (kind == "rock") {
        const double crack = Fractal(x, y, 5, c.seed + 94);
        level = 0.2 + crack * 0.6 + (Random01(x, y, c.seed + 95) - 0.5) * 0.3 - (y == 192 ? 0.2 : 0);
      } else {
        line.Fail("a strip is hedge, wall or rock");
      }
      c.canvas.Paint(x, y, dark, level, TAG_OBJECT);
    }
  }
}

}  // namespace

void AddBuiltScenery(std::map<std::string, SceneryKind>& kinds) {
  kinds["concrete"] = {true, Concrete};
  kinds["building"] = {false, Building};
  kinds["stand"] = {false, Stand};
  kinds["fence"] = {false, Fence};
  kinds["tyres"] = {false, Tyres};
  kinds["parking"] = {false, Parking};
  kinds["strip"] = {false, Strip};
  kinds["spectators"] = {false, Spectators};
}

}  // namespace zelk::datagen
