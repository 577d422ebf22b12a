// Grass, trees, bushes, lakes and hedges.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "noise.h"
#include "scenery.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

// grass STRIPE: mown grass over the whole picture, in diagonal bands.
void Grass(SceneryContext& c, const SourceLine& line) {
  line.Expect(2, 2);
  const double stripe = line.Real(1);
  const Ramp& grass = c.palette.Get("grass");
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      // Each row moves the bands 0.6 pixels to the left, hence the diagonal. With a stripe of 20,
      // x = 30 in row 0 gives floor(1.5) = 1, an odd and so darker band.
      const bool band = static_cast<int>(std::floor((x + y * 0.6) / stripe)) % 2 == 0;
      const double patch = Fractal(x, y, 24, c.seed + 11) - 0.5;
      const double grain = Random01(x, y, c.seed + 12) - 0.5;
      // Band, patch and grain together move the level at most 0.07 + 0.125 + 0.09 = 0.285 from
      // 0.5.
      c.canvas.Paint(x, y, grass, 0.5 + (band ? 0.07 : -0.07) + patch * 0.25 + grain * 0.18, TAG_GROUND);
    }
  }
}

// Shades the crown as a ball: each pixel gets a surface normal from its distance to the centre,
// and the dot product with the light direction sets its level. Noise then breaks up both the
// outline and the surface.
void Tree(SceneryContext& c, double cx, double cy, double r, uint32_t seed) {
  const Ramp& tree = c.palette.Get("tree");
  // Shadow first, down and to the right, over the ground and lower trees.
  ForEllipse(cx + r * 0.55, cy + r * 0.45, r * 1.0, r * 0.85,
             [&](int x, int y, double) { ShadeGround(c.canvas, x, y, -0.28, true); });
  // Points up, left and towards the viewer, opposite to the shadow. Its length is about 1, so the
  // light stays within about 0..1.
  const double lx = -0.55, ly = -0.6, lz = 0.58;
  ForEllipse(cx, cy, r * 1.15, r * 1.15, [&](int x, int y, double) {
    const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
    const double angle = std::atan2(dy, dx);
    // The noise runs along the angle, so the rim swings between 0.84 and 1.16 of the radius.
    // Dividing by it makes d = 1 the uneven outline.
    const double edge = 1.0 + 0.16 * (ValueNoise(angle * 3 + 10, 0, 1, seed) - 0.5) * 2;
    const double d = std::sqrt(dx * dx + dy * dy) / edge;
    if (d > 1.0) return;
    const double nz = std::sqrt(std::max(0.0, 1 - d * d));
    const double light = std::max(0.0, dx / edge * lx + dy / edge * ly + nz * lz);
    const double clumps = Fractal(x * 1.0, y * 1.0, std::max(2.5, r / 2), seed + 3) - 0.5;
    const double grain = Random01(x, y, seed + 4) - 0.5;
    // The darker rim beyond 0.85 keeps crowns apart where they overlap.
    const double level = 0.08 + 0.8 * light + clumps * 0.45 + grain * 0.15 - (d > 0.85 ? 0.12 : 0);
    PutOffRoad(c.canvas, x, y, tree, level, TAG_OBJECT);
  });
}

// tree X Y RADIUS
void OneTree(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  // Seeded from its own position, so adding or moving another tree leaves this one's look
  // unchanged.
  Tree(c, line.Real(1), line.Real(2), line.Real(3), Hash(line.Int(1), line.Int(2), c.seed));
}

// forest X Y W H COUNT RMIN RMAX: trees scattered over a rectangle.
void Forest(SceneryContext& c, const SourceLine& line) {
  line.Expect(8, 8);
  const double x = line.Real(1), y = line.Real(2), w = line.Real(3), h = line.Real(4);
  const int count = line.Int(5);
  const double rmin = line.Real(6), rmax = line.Real(7);
  Scatter scatter(Hash(line.Int(1), line.Int(2), c.seed + 21));
  struct T {
    double x, y, r;
  };
  std::vector<T> trees;
  // Braces evaluate left to right, so each tree draws x, y and radius in that order. Another order
  // of draws would rearrange the forest.
  for (int i = 0; i < count; ++i)
    trees.push_back({scatter.Real(x, x + w), scatter.Real(y, y + h), scatter.Real(rmin, rmax)});
  // Trees further down the picture are painted later and cover those behind them. The stable sort
  // keeps ties in the order drawn, so the result is repeatable.
  std::stable_sort(trees.begin(), trees.end(), [](const T& a, const T& b) { return a.y < b.y; });
  // Counts up so that two trees whose centres truncate to the same pixel still get different
  // seeds.
  uint32_t k = 0;
  for (const T& t : trees)
    Tree(c, t.x, t.y, t.r, Hash(static_cast<int>(t.x), static_cast<int>(t.y), c.seed + ++k));
}

// bush X Y RADIUS: a low shrub, darker and flatter than a tree.
void Bush(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  const double cx = line.Real(1), cy = line.Real(2), r = line.Real(3);
  const Ramp& tree = c.palette.Get("tree");
  ForEllipse(cx + r * 0.4, cy + r * 0.35, r, r * 0.8,
             [&](int x, int y, double) { ShadeGround(c.canvas, x, y, -0.2); });
  ForEllipse(cx, cy, r, r * 0.9, [&](int x, int y, double d) {
    const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
    // A plain slope instead of the tree's ball: brighter to the upper left, darker to the lower
    // right, which looks flatter.
    const double light = -0.5 * dx - 0.6 * dy;
    const double grain = Random01(x, y, c.seed + 31) - 0.5;
    PutOffRoad(c.canvas, x, y, tree, 0.2 + light * 0.35 + grain * 0.3 - d * 0.1, TAG_OBJECT);
  });
}

// lake X Y RX RY: water with a muddy shore.
void Lake(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const double cx = line.Real(1), cy = line.Real(2), rx = line.Real(3), ry = line.Real(4);
  const Ramp& water = c.palette.Get("water");
  const Ramp& shore = c.palette.Get("shore");
  const uint32_t seed = Hash(line.Int(1), line.Int(2), c.seed + 41);
  ForEllipse(cx, cy, rx + 4, ry + 4, [&](int x, int y, double) {
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    const double wobble = 1.0 + 0.22 * (Fractal(x, y, 14, seed) - 0.5) * 2;
    // Measured against the wobbling outline: the water ends at 1.0 and the shore at 1.12.
    const double d = std::sqrt(dx * dx + dy * dy) / wobble;
    if (d > 1.12) return;
    if (d > 1.0) {
      PutOffRoad(c.canvas, x, y, shore, 0.4 + (Random01(x, y, seed + 1) - 0.5) * 0.5, TAG_GROUND);
      return;
    }
    // Deeper and darker towards the middle; short glints on the surface.
    double level = 0.25 + 0.5 * d;
    // The integer division gives four neighbouring pixels in a row the same random value, so a
    // glint is a short dash, not a dot.
    if (Random01(x / 4, y, seed + 2) < 0.08 && d < 0.85) level += 0.35;
    // Comes last because it replaces the level outright.
    if (d > 0.93) level = 0.15;  // the shadow of the bank
    PutOffRoad(c.canvas, x, y, water, level, TAG_WATER);
  });
}

}  // namespace

// Each key is the word that opens the statement its painter parses. Assigning replaces an entry
// already registered under that name.
void AddNatureScenery(std::map<std::string, SceneryKind>& kinds) {
  kinds["grass"] = {true, Grass};
  kinds["lake"] = {true, Lake};
  kinds["tree"] = {false, OneTree};
  kinds["forest"] = {false, Forest};
  kinds["bush"] = {false, Bush};
}

}  // namespace zelk::datagen
