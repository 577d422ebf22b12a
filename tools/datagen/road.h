// Paints a circuit's road from its centre line: asphalt, kerbs on the bends,
// edge lines on the straights, darkened verges, gravel traps, the finish
// checker and the grid boxes behind it.
#pragma once

#include "canvas.h"
#include "centre_line.h"
#include "track_source.h"

namespace zelk::datagen {

// The gravel traps go down first, then the road over them.
void PaintGravelTraps(Canvas& canvas, const CentreLine& line, const TrackSource& track,
                      const Palette& palette);
void PaintRoad(Canvas& canvas, const CentreLine& line, const TrackSource& track, const Palette& palette);

}  // namespace zelk::datagen
