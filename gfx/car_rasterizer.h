// Draws a car as a rotated, texture-mapped quadrilateral over the track,
// sampling the colour under its nose on the way and recording the screen
// rectangle that must be put back before it is drawn again.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/screen.h"

namespace zelk::gfx {

constexpr int SCREEN_X_BIAS = 100;
constexpr uint8_t OFF_ROAD_FIRST = 33;
constexpr uint8_t OFF_ROAD_LAST = 191;
// The colours of the ground that slows a car; all others are road.
constexpr bool IsRoughGround(uint8_t colour) { return colour >= OFF_ROAD_FIRST && colour <= OFF_ROAD_LAST; }
constexpr int EDGE_TABLE_ROWS = 201;
// A car's corners, in pixels along its body from its position (the rear
// 3.6 behind, the nose 8.4 ahead) and across it.
constexpr double CAR_REAR = -3.6;
constexpr double CAR_NOSE = 8.4;
constexpr double CAR_HALF_WIDTH = 4.0;

// One crossing of an edge with a row: x in 9.7 fixed point (biased
// column * 128), u and v in 8.8 fixed point.
struct EdgeCrossing {
  uint16_t x;
  uint16_t u;
  uint16_t v;
};

// Two crossings a row, slot A and slot B; a row is empty while A.x is 0xFFFF.
struct EdgeRow {
  uint16_t ax, bx, au, av, bu, bv;
};
extern EdgeRow EdgeTable[EDGE_TABLE_ROWS];

// Outlines round the racing cars (the settings file's outline = on, for
// players who cannot tell the red car from the asphalt): each car DrawCar
// draws while it is set gets a one-pixel light outline from DrawCarOutlines,
// on the pixels beside it that no car covers. They are drawn once the frame
// is drawn and erased before anything else is, so nothing the race reads
// (the noses' colours, the screen it keeps) ever holds them.
extern bool carOutline;
void DrawCarOutlines();
// Puts back what the outlines covered.
void EraseCarOutlines();

void ClearEdgeTable();
// Car `car` (1 red, 2 yellow) at x, y, its position rounded to whole
// pixels, with rotation index `angle` 0..359. `noseColour` takes the colour
// under its nose, read before it is drawn, and `rect` the screen rectangle
// to put back before it is drawn again (when it is on the screen).
void DrawCar(int16_t x, int16_t y, int angle, int car, uint8_t& noseColour, DirtyRect& rect);

// The screen bytes a see-through car covers, kept to be put back.
struct GhostPatch {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};
// A see-through car 1 at (x, y) with rotation index `angle`: every other
// pixel of it, those of the checkerboard's field `field` (0 or 1), in greys.
// It samples nothing and leaves the restore rectangles alone; `patch` gets
// the bytes it covers, which EraseGhostCar puts back.
void DrawGhostCar(int16_t x, int16_t y, int angle, int field, GhostPatch& patch);
void EraseGhostCar(const GhostPatch& patch);

}  // namespace zelk::gfx
