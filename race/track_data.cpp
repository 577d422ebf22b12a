/*
 * Converts the block of track data between its packed bytes and a TrackData, and tests whether a
 * point lies on one of its lines. Reading finds the block at its offset in the whole track file
 * and limits the start positions and the checkpoint count. Writing fills a bare block in the same
 * layout.
 */
#include "race/track_data.h"

#include <algorithm>
#include <cmath>

#include "gfx/buffers.h"
#include "race/car_dynamics.h"

namespace zelk::race {

namespace {

constexpr int CAR1_START_OFFSET = 0;
constexpr int CAR2_START_OFFSET = 4;
constexpr int CHECKPOINT_COUNT_OFFSET = 8;
constexpr int LINES_OFFSET = 16;  // the finish line, then checkpoints 1..4
constexpr int LINE_BYTES = 6;
// Four checkpoints and the finish line take 30 bytes from offset 16 and end at 46. Changing the
// checkpoint limit alone stops the build.
static_assert(LINES_OFFSET + (MAX_CHECKPOINTS + 1) * LINE_BYTES == gfx::TRACK_DATA_BYTES);

uint16_t Word(const uint8_t* bytes, int offset) {
  // Low byte first: 0x2C then 0x01 gives 0x012C, which is 300.
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void PutWord(uint8_t* bytes, int offset, uint16_t word) {
  bytes[offset] = static_cast<uint8_t>(word & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(word >> 8);
}

TrackLine Line(const uint8_t* bytes, int offset) {
  TrackLine line;
  line.x = Word(bytes, offset);
  line.top = Word(bytes, offset + 2);
  line.bottom = Word(bytes, offset + 4);
  return line;
}

void PutLine(uint8_t* bytes, int offset, const TrackLine& line) {
  PutWord(bytes, offset, line.x);
  PutWord(bytes, offset + 2, line.top);
  PutWord(bytes, offset + 4, line.bottom);
}

// A car may stand anywhere from 0 to 320 across and 0 to 200 down, as the
// car dynamics keeps it; a start outside that would draw off the screen.
uint16_t ClampStart(uint16_t value, double limit) {
  // The word is unsigned, so only the upper end needs a limit.
  return static_cast<uint16_t>(std::min<double>(value, limit));
}

}  // namespace

TrackData TrackDataOf(const uint8_t* trackFile) {
  const uint8_t* data = trackFile + gfx::TRACK_DATA_OFFSET;
  TrackData t;
  t.car1StartX = ClampStart(Word(data, CAR1_START_OFFSET), MAX_X);
  t.car1StartY = ClampStart(Word(data, CAR1_START_OFFSET + 2), MAX_Y);
  t.car2StartX = ClampStart(Word(data, CAR2_START_OFFSET), MAX_X);
  t.car2StartY = ClampStart(Word(data, CAR2_START_OFFSET + 2), MAX_Y);
  // Capped so that a loop up to the count stays within checkpoints[].
  t.checkpointCount =
      std::min<int16_t>(static_cast<int16_t>(Word(data, CHECKPOINT_COUNT_OFFSET)), MAX_CHECKPOINTS);
  t.finishLine = Line(data, LINES_OFFSET);
  // All the lines are read whatever the count says; checkpoints are numbered from 1.
  for (int i = 1; i <= MAX_CHECKPOINTS; ++i) t.checkpoints[i] = Line(data, LINES_OFFSET + i * LINE_BYTES);
  return t;
}

void WriteTrackData(const TrackData& data, uint8_t* bytes) {
  // Clears the bytes between the count and the lines, which no field fills.
  std::fill(bytes, bytes + gfx::TRACK_DATA_BYTES, 0);
  PutWord(bytes, CAR1_START_OFFSET, data.car1StartX);
  PutWord(bytes, CAR1_START_OFFSET + 2, data.car1StartY);
  PutWord(bytes, CAR2_START_OFFSET, data.car2StartX);
  PutWord(bytes, CAR2_START_OFFSET + 2, data.car2StartY);
  PutWord(bytes, CHECKPOINT_COUNT_OFFSET, static_cast<uint16_t>(data.checkpointCount));
  PutLine(bytes, LINES_OFFSET, data.finishLine);
  for (int i = 1; i <= MAX_CHECKPOINTS; ++i)
    PutLine(bytes, LINES_OFFSET + i * LINE_BYTES, data.checkpoints[i]);
}

bool OnTrackLine(const TrackLine& line, double x, double y) {
  // The sides are exclusive, the two end rows inclusive.
  return std::fabs(x - line.x) < LINE_HALF_WIDTH && line.top <= y && y <= line.bottom;
}

}  // namespace zelk::race
