// The stadium: the pitch the circuit is laid over, its white lines, the
// advertising boards round it and the floodlight masts.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "noise.h"
#include "scenery.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

// pitch BAND: a football pitch's turf over the whole picture, mown in
// bands BAND pixels wide across it.
void Pitch(SceneryContext& c, const SourceLine& line) {
  line.Expect(2, 2);
  const int band = line.Int(1);
  const Ramp& grass = c.palette.Get("grass");
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const bool light = (x / band) % 2 == 0;
      const double grain = Random01(x, y, c.seed + 301) - 0.5;
      const double wear = Fractal(x, y, 16, c.seed + 302) - 0.5;
      c.canvas.Paint(x, y, grass, (light ? 0.62 : 0.46) + grain * 0.14 + wear * 0.12, TAG_GROUND);
    }
  }
}

// pitchlines X Y W H: the white lines of a football pitch in that rectangle:
// touch lines, halfway line, centre circle, penalty areas and goal boxes.
void PitchLines(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const double x0 = line.Real(1), y0 = line.Real(2), w = line.Real(3), h = line.Real(4);
  const Ramp& white = c.palette.Get("pitch-line");
  const auto put = [&](int x, int y) {
    if (Canvas::Inside(x, y) && c.canvas.At(x, y).tag == TAG_GROUND)
      c.canvas.Paint(x, y, white, 1.0, TAG_GROUND);
  };
  const auto rect = [&](double rx, double ry, double rw, double rh) {
    for (int x = static_cast<int>(rx); x <= static_cast<int>(rx + rw); ++x) {
      put(x, static_cast<int>(ry));
      put(x, static_cast<int>(ry + rh));
    }
    for (int y = static_cast<int>(ry); y <= static_cast<int>(ry + rh); ++y) {
      put(static_cast<int>(rx), y);
      put(static_cast<int>(rx + rw), y);
    }
  };
  rect(x0, y0, w, h);
  for (int y = static_cast<int>(y0); y <= static_cast<int>(y0 + h); ++y) put(static_cast<int>(x0 + w / 2), y);
  const double r = h * 0.16;
  for (int k = 0; k < 96; ++k) {
    const double a = k * 2 * std::numbers::pi / 96;
    put(static_cast<int>(std::lround(x0 + w / 2 + r * std::cos(a))),
        static_cast<int>(std::lround(y0 + h / 2 + r * std::sin(a) * 0.8)));
  }
  const double boxW = w * 0.14, boxH = h * 0.5, goalW = w * 0.05, goalH = h * 0.24;
  rect(x0, y0 + (h - boxH) / 2, boxW, boxH);
  rect(x0 + w - boxW, y0 + (h - boxH) / 2, boxW, boxH);
  rect(x0, y0 + (h - goalH) / 2, goalW, goalH);
  rect(x0 + w - goalW, y0 + (h - goalH) / 2, goalW, goalH);
  put(static_cast<int>(x0 + w / 2), static_cast<int>(y0 + h / 2));
}

// boards X1 Y1 X2 Y2: a row of advertising boards, panel after panel in
// the sponsors' colours, with their lettering.
void Boards(SceneryContext& c, const SourceLine& line) {
  line.Expect(5, 5);
  const int x1 = line.Int(1), y1 = line.Int(2), x2 = line.Int(3), y2 = line.Int(4);
  const Ramp& panels = c.palette.Get("board");
  const Ramp& letters = c.palette.Get("board-letter");
  const bool across = std::abs(x2 - x1) >= std::abs(y2 - y1);
  const int length = across ? std::abs(x2 - x1) : std::abs(y2 - y1);
  const int sx = across ? (x2 > x1 ? 1 : -1) : 0, sy = across ? 0 : (y2 > y1 ? 1 : -1);
  Scatter scatter(Hash(x1, y1, c.seed + 311));
  int panelStart = 0, panelLength = 0, colour = 0;
  for (int i = 0; i <= length; ++i) {
    if (i >= panelStart + panelLength) {
      panelStart = i;
      panelLength = scatter.Int(14, 26);
      colour = scatter.Int(0, panels.count - 1);
    }
    const int x = x1 + sx * i, y = y1 + sy * i;
    const int k = i - panelStart;
    // Two pixels deep: the board's face and its top edge; the lettering is
    // a run of blocks in the middle of the panel.
    const bool gap = k == 0;
    const bool letter = k > 2 && k < panelLength - 2 && Hash(i / 2, colour, c.seed + 312) % 3 != 0;
    for (int d = 0; d < 2; ++d) {
      const int px = x + (across ? 0 : d), py = y + (across ? d : 0);
      if (gap) {
        PutOffRoad(c.canvas, px, py, letters, 0.0, TAG_OBJECT);
      } else if (letter && d == 1) {
        PutOffRoad(c.canvas, px, py, letters, 1.0, TAG_OBJECT);
      } else {
        PutOffRoad(c.canvas, px, py, panels, static_cast<double>(colour) / std::max(panels.count - 1, 1),
                   TAG_OBJECT);
      }
    }
    ShadeGround(c.canvas, x + (across ? 0 : 2), y + (across ? 2 : 0), -0.3);
    ShadeGround(c.canvas, x + (across ? 1 : 3), y + (across ? 3 : 1), -0.15);
  }
}

// floodlight X Y: a mast seen from above, its head of lamps and the long
// shadow it throws.
void Floodlight(SceneryContext& c, const SourceLine& line) {
  line.Expect(3, 3);
  const int x0 = line.Int(1), y0 = line.Int(2);
  const Ramp& steel = c.palette.Get("steel");
  const Ramp& lamp = c.palette.Get("lamp");
  ForLine({x0 + 3.5, y0 + 3.5}, {x0 + 30.5, y0 + 22.5}, 1.6,
          [&](int x, int y) { ShadeGround(c.canvas, x, y, -0.3); });
  ForRect(x0 + 26, y0 + 20, 9, 6, [&](int x, int y) { ShadeGround(c.canvas, x, y, -0.3); });
  ForRect(x0, y0, 8, 7, [&](int x, int y) {
    const int u = x - x0, v = y - y0;
    if (u == 0 || v == 0 || u == 7 || v == 6) {
      PutOffRoad(c.canvas, x, y, steel, (u == 0 || v == 0) ? 0.9 : 0.3, TAG_OBJECT);
    } else {
      PutOffRoad(c.canvas, x, y, lamp, (u + v) % 2 ? 1.0 : 0.6, TAG_OBJECT);
    }
  });
}

}  // namespace

void AddStadiumScenery(std::map<std::string, SceneryKind>& kinds) {
  kinds["pitch"] = {true, Pitch};
  kinds["pitchlines"] = {true, PitchLines};
  kinds["boards"] = {false, Boards};
  kinds["floodlight"] = {false, Floodlight};
}

}  // namespace zelk::datagen
