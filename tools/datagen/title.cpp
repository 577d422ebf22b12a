/*
 * Builds the title picture by painting statements from scene.txt onto one canvas, later ones over
 * earlier ones. The painters share a Scene, which holds the palette, the canvas, the horizon row
 * and the road's shape. The horizon is found before anything is painted, the sky goes down first,
 * and a road statement must precede the gantry that stands over it. The logo covers the finished
 * scene, and the glints are held back so that they land on top of the logo.
 */
#include "title.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "logo.h"
#include "noise.h"
#include "palette.h"
#include "source_file.h"
#include "sprite.h"

namespace zelk::datagen {
namespace {

// The palette and canvas are references owned by PaintTitle, so a Scene must not outlive them.
// Road overwrites the road fields and Gantry reads them; until a road statement comes, the
// defaults below apply.
struct Scene {
  const Palette& palette;
  Canvas& canvas;
  int horizon = 110;
  // The road, kept for the gantry.
  double vanishX = 160, topWidth = 6, bottomWidth = 500, bend = 0;

  double RoadCentre(double y) const {
    const double t = 1 - (y - horizon) / (SCREEN_HEIGHT - 1 - horizon);  // 1 at the horizon, 0 at the bottom
    // Squaring t gathers the curve near the horizon: the centre is vanishX at the bottom row,
    // vanishX + bend / 4 halfway up, and vanishX + bend at the horizon.
    return vanishX + bend * t * t;
  }
  double RoadHalf(double y) const {
    const double t = (y - horizon) / (SCREEN_HEIGHT - 1 - horizon);
    // The width grows evenly down the screen. With the default widths 6 and 500 the half width is
    // 3 at the horizon, 126.5 halfway and 250 at the bottom.
    return (topWidth + (bottomWidth - topWidth) * t) / 2;
  }
};

void Sky(Scene& s) {
  const Ramp& sky = s.palette.Get("sky");
  for (int y = 0; y <= s.horizon; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const double t = static_cast<double>(y) / s.horizon;
      // Mostly quadratic, so the upper sky changes slowly and the change quickens near the
      // horizon: halfway down the level is 0.225 + 0.05 = 0.275 before the noise.
      s.canvas.Paint(x, y, sky, t * t * 0.9 + t * 0.1 + (ValueNoise(x, y, 30, 5) - 0.5) * 0.04);
    }
  }
}

void Stars(Scene& s, const SourceLine& line) {
  const Ramp& star = s.palette.Get("star");
  // The fixed seed gives the same stars on every run. All draws come from one sequence, so adding
  // or removing a draw moves every star after it. The count in the statement is an upper limit,
  // since some stars are skipped: at half of the lowest row about half of them go, and the rest
  // reach at most level 0.5.
  Scatter scatter(17);
  const int lowest = line.Int(2);
  for (int i = 0; i < line.Int(1); ++i) {
    const int x = scatter.Int(0, SCREEN_WIDTH - 1);
    const int y = scatter.Int(0, lowest);
    // Fewer and fainter towards the glow of the horizon.
    if (scatter.Real(0, 1) < static_cast<double>(y) / lowest) continue;
    s.canvas.Paint(x, y, star, scatter.Real(0, 1) * (1 - static_cast<double>(y) / lowest));
  }
}

// A low sun cut by the horizon, in bands that thin out towards its foot.
void Sun(Scene& s, const SourceLine& line) {
  const double cx = line.Real(1), cy = line.Real(2), r = line.Real(3);
  const Ramp& sun = s.palette.Get("sun");
  ForEllipse(cx, cy, r, r, [&](int x, int y, double) {
    if (y > s.horizon) return;
    // Measured from the top of the disc in radii, so t reaches 1 on the row of the centre, cy.
    const double t = (y + 0.5 - (cy - r)) / r;  // 0 at the top, 1 at the horizon
    const int band = static_cast<int>(std::floor(t * 8));
    // Skipped rows keep what was painted before, which makes the gaps. They close up downwards: at
    // t = 0.5 the band is 4 and every fourth row is skipped, at t = 0.9 the band is 7 and every
    // third. The minimum of 2 matters below the centre, where the divisor would otherwise fall to
    // 1 and later to 0.
    if (t > 0.45 && (y % std::max(2, 6 - band / 2)) == 0) return;
    s.canvas.Paint(x, y, sun, 1.0 - t * 0.9);
  });
}

void Ridge(Scene& s, const SourceLine& line) {
  const Ramp& ramp = s.palette.Get("ridge-" + line.Word(1));
  const double base = line.Real(2), height = line.Real(3), breadth = line.Real(4);
  // The seed comes from the base row, so ridges with different bases get different outlines, and
  // moving a ridge up or down also changes its shape.
  const uint32_t seed = Hash(line.Int(2), 0, 9);
  for (int x = 0; x < SCREEN_WIDTH; ++x) {
    const double top = base - height * Fractal(x, 0, breadth, seed) * 1.6;
    for (int y = static_cast<int>(top); y <= s.horizon; ++y) {
      // Shaded from the crest, not from the base: 0.7 at the top and 0.2 six rows further down, so
      // the outline stays brightest.
      s.canvas.Paint(x, y, ramp, 0.7 - (y - top) / 12.0);
    }
  }
}

// A grandstand seen side-on: roof, dark rows of seats, tiny lights.
void Stand(Scene& s, const SourceLine& line) {
  const int x0 = line.Int(1), y0 = line.Int(2), w = line.Int(3), h = line.Int(4);
  const Ramp& stand = s.palette.Get("stand");
  const Ramp& lamp = s.palette.Get("floodlight");
  ForRect(x0, y0, w, h, [&](int x, int y) {
    const int r = y - y0;
    double level = 0.35;
    if (r < 3)
      level = r == 0 ? 1.0 : 0.6;  // the roof's edge
    else if (r % 3 == 0)
      level = 0.1;                            // rows of seats
    // Pillars follow screen columns, not the stand's own left edge, so they line up across
    // neighbouring stands. They come after the seat rows and cut through them.
    if (x % 16 == 0 && r >= 3) level = 0.05;  // pillars
    s.canvas.Paint(x, y, stand, level);
    // The hash picks about one pixel in eleven on the rows just below the seat rows, the same ones
    // on every run. It must follow the stand's own paint, which would cover the light.
    if (r >= 4 && r % 3 == 1 && Hash(x, y, 3) % 11 == 0) s.canvas.Paint(x, y, lamp, 0.2);
  });
}

void Floodlight(Scene& s, const SourceLine& line) {
  const int x = line.Int(1), top = line.Int(2), foot = line.Int(3);
  const Ramp& stand = s.palette.Get("stand");
  const Ramp& lamp = s.palette.Get("floodlight");
  // The mast starts below the three rows of the lamp head.
  for (int y = top + 3; y <= foot; ++y) s.canvas.Paint(x, y, stand, 0.5);
  // A head of lamps, and a soft glow around it.
  ForEllipse(x + 0.5, top + 1.5, 9, 6,
             [&](int px, int py, double d) { s.canvas.Shade(px, py, 0.12 * (1 - d)); });
  // Painted after the glow so that the lamps keep their own levels. Comparing the remainder with 0
  // keeps the chequer regular for negative sums too, where C++ gives -1 for odd ones.
  for (int dy = 0; dy < 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) s.canvas.Paint(x + dx, top + dy, lamp, (dx + dy) % 2 == 0 ? 1.0 : 0.5);
  }
}

void Road(Scene& s, const SourceLine& line) {
  // Stored before any row is painted, because RoadCentre and RoadHalf read these fields here and
  // again in Gantry.
  s.vanishX = line.Real(1);
  s.topWidth = line.Real(2);
  s.bottomWidth = line.Real(3);
  s.bend = line.Real(4);
  const Ramp& grass = s.palette.Get("grass");
  const Ramp& road = s.palette.Get("road");
  const Ramp& red = s.palette.Get("kerb-red");
  const Ramp& white = s.palette.Get("kerb-white");
  const Ramp& marking = s.palette.Get("road-line");
  for (int y = s.horizon + 1; y < SCREEN_HEIGHT; ++y) {
    const double dy = y + 0.5 - s.horizon;
    // Depth falls as one over the distance below the horizon, so stripes of equal depth grow
    // taller towards the viewer. At dy = 30 the depth is 2, the stripe number 6 (a band) and near
    // 0.75; at dy = 7.5 the depth is 8 and near is 0, the darkest.
    const double depth = 60.0 / dy;  // how far away the row lies
    const bool band = static_cast<int>(std::floor(depth * 3.0)) % 2 == 0;
    const double near = 1 - std::min(1.0, depth / 8);  // fog: far rows are darker
    const double centre = s.RoadCentre(y), half = s.RoadHalf(y);
    const double kerb = half * 0.1;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const double off = std::abs(x + 0.5 - centre);
      const double grain = (Random01(x, y, 61) - 0.5) * 0.15;
      if (off > half + kerb) {
        s.canvas.Paint(x, y, grass, near * (band ? 0.75 : 0.45) + grain);
      } else if (off > half) {
        s.canvas.Paint(x, y, band ? red : white, near * 0.9 + 0.1);
      } else if (off < half * 0.018 + 0.4 && band) {
        // The same bands that colour the kerbs break this line into dashes. The added 0.4 keeps it
        // about a pixel wide far away, where half * 0.018 is almost nothing.
        s.canvas.Paint(x, y, marking, near);
      } else {
        s.canvas.Paint(x, y, road, near * 0.8 + 0.1 + grain);
      }
    }
  }
}

// The start gantry over the road: two posts, a chequered beam and its red
// lamps.
void Gantry(Scene& s, const SourceLine& line) {
  const int gy = line.Int(1);
  const Ramp& steel = s.palette.Get("gantry");
  const Ramp& dark = s.palette.Get("banner-dark");
  const Ramp& light = s.palette.Get("banner-light");
  const Ramp& lamp = s.palette.Get("lamp");
  // Taken from the road at the posts' foot row, with 3 pixels to spare on each side so that the
  // posts stand clear of the asphalt.
  const double centre = s.RoadCentre(gy), half = s.RoadHalf(gy) + 3;
  const int left = static_cast<int>(centre - half), right = static_cast<int>(centre + half);
  // Height and beam scale with the road, so a gantry further off is smaller. A half width of 100
  // gives posts 55 rows high and a beam of 12; at 20 the beam would be 2 and is held at 4.
  const int postTop = gy - static_cast<int>(half * 0.55);
  const int beam = std::max(4, static_cast<int>(half * 0.12));
  for (int y = postTop; y <= gy; ++y) {
    for (int k = 0; k < 2; ++k) {
      s.canvas.Paint(left + k, y, steel, k == 0 ? 0.8 : 0.4);
      s.canvas.Paint(right - k, y, steel, k == 0 ? 0.3 : 0.6);
    }
  }
  for (int y = postTop; y < postTop + beam; ++y) {
    for (int x = left; x <= right; ++x) {
      // Halving both offsets makes squares of 2 by 2 pixels, counted from the beam's top left
      // corner.
      const bool check = ((x - left) / 2 + (y - postTop) / 2) % 2 == 0;
      s.canvas.Paint(x, y, check ? dark : light, 1.0);
    }
  }
  // Five pairs of red lamps hang under the middle of the beam.
  for (int i = -2; i <= 2; ++i) {
    // Lamps are 2 by 2 pixels, 6 columns and 3 rows apart, each fading from its upper left pixel
    // to its lower right.
    const int lx = static_cast<int>(centre) + i * 6;
    for (int j = 0; j < 2; ++j) {
      const int ly = postTop + beam + 1 + j * 3;
      s.canvas.Paint(lx, ly, lamp, 1.0);
      s.canvas.Paint(lx + 1, ly, lamp, 0.6);
      s.canvas.Paint(lx, ly + 1, lamp, 0.4);
      s.canvas.Paint(lx + 1, ly + 1, lamp, 0.2);
    }
  }
}

// car SPRITE X Y BODY: a car from behind, painted in the ramp BODY.
void Car(Scene& s, const SourceLine& line, const std::filesystem::path& folder) {
  line.Expect(5, 5);
  Sprite sprite = Sprite::Read(folder / (line.Word(1) + ".txt"));
  // Keys whose ramp is "body" take the colour named in the statement, so one sprite file can serve
  // cars of several colours. This has to happen before DrawSprite, which looks the ramps up by
  // name.
  for (auto& [ch, ink] : sprite.keys) {
    if (ink.ramp == "body") ink.ramp = line.Word(4);
  }
  DrawSprite(
      sprite, line.Int(2), line.Int(3), s.palette, [&](int x, int y) { s.canvas.Shade(x, y, -0.35); },
      [&](int x, int y, const Ramp& ramp, double level) { s.canvas.Paint(x, y, ramp, level); });
}

void Band(Scene& s, const SourceLine& line) {
  const int top = line.Int(1);
  const Ramp& band = s.palette.Get("band");
  // Covers everything painted so far from this row down, with one bright row as its upper edge, so
  // its place in scene.txt decides what survives.
  for (int y = top; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) s.canvas.Paint(x, y, band, y == top ? 1.0 : 0.25);
  }
}

void Glint(Scene& s, const SourceLine& line) {
  const int x = line.Int(1), y = line.Int(2);
  const uint8_t glint = s.palette.Index("glint");
  for (int d = -3; d <= 3; ++d) {
    // Drops only the -3 step, so the arms reach two pixels left and up but three right and down.
    if (std::abs(d) == 3 && d < 0) continue;
    s.canvas.Paint(x + d, y, Ramp{glint, 1}, 1);
    s.canvas.Paint(x, y + d, Ramp{glint, 1}, 1);
  }
}

}  // namespace

Picture PaintTitle(const std::filesystem::path& folder) {
  const Palette palette = Palette::Read(folder / "title.pal");
  Canvas canvas;
  Scene scene{palette, canvas};
  const SourceFile source = SourceFile::Read(folder / "scene.txt");
  // Pointers into source.lines, valid because source is neither changed nor destroyed before the
  // glints are painted.
  std::vector<const SourceLine*> glints;
  // The horizon first: everything else is placed by it.
  for (const SourceLine& line : source.lines) {
    // If the statement is repeated, the last one counts for the whole scene.
    if (line.Word(0) == "horizon") scene.horizon = line.Int(1);
  }
  Sky(scene);
  for (const SourceLine& line : source.lines) {
    const std::string& what = line.Word(0);
    if (what == "horizon") continue;
    if (what == "stars")
      Stars(scene, line);
    else if (what == "sun")
      Sun(scene, line);
    else if (what == "ridge")
      Ridge(scene, line);
    else if (what == "stand")
      Stand(scene, line);
    else if (what == "floodlight")
      Floodlight(scene, line);
    else if (what == "road")
      Road(scene, line);
    else if (what == "gantry")
      Gantry(scene, line);
    else if (what == "car")
      Car(scene, line, folder);
    else if (what == "band")
      Band(scene, line);
    else if (what == "glint")
      glints.push_back(&line);
    else
      line.Fail("unknown statement '" + what + "'");
  }
  PaintLogo(canvas, palette, folder / "logo.txt");
  for (const SourceLine* line : glints) Glint(scene, *line);
  Picture picture;
  canvas.Resolve(picture);
  picture.palette = palette.Colours();
  return picture;
}

}  // namespace zelk::datagen
