// The 46 bytes behind a track picture: where the cars start, the start and
// finish line and up to four checkpoints, all short vertical lines. Words
// are little-endian: the starts of car 1 and car 2 (x, y), the checkpoint
// count, six reserved bytes, then the finish line and checkpoints 1..4 as
// x, top, bottom.
#pragma once

#include <cstdint>

#include "race/car.h"

namespace zelk::race {

// A car is on a line while its x is less than this far from the line's x.
constexpr double LINE_HALF_WIDTH = 5.0;

// The vertical segment from (x, top) to (x, bottom).
struct TrackLine {
  uint16_t x = 0;
  uint16_t top = 0;
  uint16_t bottom = 0;
  friend bool operator==(const TrackLine&, const TrackLine&) = default;
};

struct TrackData {
  uint16_t car1StartX = 0;
  uint16_t car1StartY = 0;
  uint16_t car2StartX = 0;
  uint16_t car2StartY = 0;
  int16_t checkpointCount = 0;  // 0 or below: no checkpoints
  TrackLine finishLine;
  TrackLine checkpoints[MAX_CHECKPOINTS + 1];  // index 1..4
  friend bool operator==(const TrackData&, const TrackData&) = default;
};

// The track data of a buffer that holds a whole track file (64,814 bytes,
// the data at offset 64,768). A count above four is taken as four and start
// positions off the screen are brought onto its edge.
TrackData TrackDataOf(const uint8_t* trackFile);
// The 46 bytes for `data`, the reserved ones zero (the data generator
// writes the tracks with it).
void WriteTrackData(const TrackData& data, uint8_t* bytes);

// True when (x, y) lies on the line: less than LINE_HALF_WIDTH from its x,
// and between its top and bottom, both included.
bool OnTrackLine(const TrackLine& line, double x, double y);

}  // namespace zelk::race
