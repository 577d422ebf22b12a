// Paints a circuit's road from its centre line: asphalt, kerbs on the bends,
// edge lines on the straights, darkened verges, gravel traps, the finish
// checker and the grid boxes behind it.
#pragma once

#include "canvas.h"
#include "centre_line.h"
#include "track_source.h"

namespace zelk::datagen {

struct RoadStyle {
  bool edgeLines = true;
  bool gridBoxes = true;
  double kerbWidth = 3;
  double kerbStripe = 4;   // length of one kerb block
  double kerbReach = 10;   // how far kerbs run on from a bend onto the straights
  double trapDepth = 14;   // gravel run-off beyond the road's edge
  double specks = 0.05;    // share of the asphalt with lighter and darker grains
};

// The gravel traps go down first, then the road over them.
void PaintGravelTraps(Canvas& canvas, const CentreLine& line, const TrackSource& track, const Palette& palette,
                      const RoadStyle& style);
void PaintRoad(Canvas& canvas, const CentreLine& line, const TrackSource& track, const Palette& palette,
               const RoadStyle& style);

}  // namespace zelk::datagen
