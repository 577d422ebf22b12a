// Preview pictures for judging the art: a track with both cars on it (on
// their start positions and at a few places round the lap), and a map of
// what the race makes of each pixel (road, marks, rough ground, lines).
#pragma once

#include "centre_line.h"
#include "track_painter.h"

namespace zelk::datagen {

// Draws a car (1 red, 2 yellow) as the race shows it: 13 x 6 pixels, its
// position 3.6 pixels ahead of the rear, vertical offsets scaled by 0.75.
void DrawPreviewCar(Picture& picture, double x, double y, double degrees, int car);
Picture TrackWithCars(const TrackFile& track, const CentreLine& line);
Picture TrackMap(const TrackFile& track);

}  // namespace zelk::datagen
