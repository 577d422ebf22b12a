#include "race/track_data.h"

#include <algorithm>
#include <cmath>

#include "gfx/buffers.h"

namespace zelk::race {

TrackData trackData;

namespace {

constexpr int CHECKPOINT_COUNT_OFFSET = 8;
constexpr int LINES_OFFSET = 16;  // the finish line, then checkpoints 1..4
constexpr int LINE_BYTES = 6;

uint16_t Word(const uint8_t* bytes, int offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

TrackLine Line(const uint8_t* bytes, int offset) {
  TrackLine line;
  line.x = Word(bytes, offset);
  line.top = Word(bytes, offset + 2);
  line.bottom = Word(bytes, offset + 4);
  return line;
}

// A car may stand anywhere from 0 to 320 across and 0 to 200 down, as the
// car dynamics keeps it; a start outside that would draw off the screen.
uint16_t ClampStart(uint16_t value, double limit) {
  return static_cast<uint16_t>(std::min<double>(value, limit));
}

}  // namespace

void ReadTrackData(const uint8_t* trackFile) {
  const uint8_t* data = trackFile + gfx::TRACK_DATA_OFFSET;
  TrackData t;
  t.car1StartX = ClampStart(Word(data, 0), START_MAX_X);
  t.car1StartY = ClampStart(Word(data, 2), START_MAX_Y);
  t.car2StartX = ClampStart(Word(data, 4), START_MAX_X);
  t.car2StartY = ClampStart(Word(data, 6), START_MAX_Y);
  t.checkpointCount =
      std::min<int16_t>(static_cast<int16_t>(Word(data, CHECKPOINT_COUNT_OFFSET)), MAX_CHECKPOINTS);
  t.finishLine = Line(data, LINES_OFFSET);
  for (int i = 1; i <= MAX_CHECKPOINTS; ++i) t.checkpoints[i] = Line(data, LINES_OFFSET + i * LINE_BYTES);
  trackData = t;
}

bool OnTrackLine(const TrackLine& line, double x, double y) {
  return std::fabs(x - line.x) < LINE_HALF_WIDTH && line.top <= y && y <= line.bottom;
}

}  // namespace zelk::race
