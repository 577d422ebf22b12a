// The 46 bytes behind a track picture: start positions, the finish line and
// the checkpoints. Each line is measured on the finished picture, from the
// spot the source names up and down to the last road pixel, so it spans its
// stretch of road from verge to verge whatever the art around it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture.h"
#include "track_source.h"

namespace zelk::datagen {

constexpr int TRACK_DATA_BYTES = 46;
constexpr int TRACK_FILE_BYTES = PICTURE_BYTES + TRACK_DATA_BYTES;  // 64,814
constexpr int MAX_CHECKPOINTS = 4;

struct TrackLine {
  uint16_t x = 0;
  uint16_t top = 0;
  uint16_t bottom = 0;
};

struct TrackData {
  uint16_t car1StartX = 0, car1StartY = 0, car2StartX = 0, car2StartY = 0;
  int16_t checkpointCount = 0;
  TrackLine finishLine;
  std::array<TrackLine, MAX_CHECKPOINTS> checkpoints{};  // unused ones stay zero

  // Little-endian words in the file's order, the reserved bytes zero.
  std::vector<uint8_t> Bytes() const;
};

// Road for the race: 0..32 and 192..255 (33..191 slows a car).
inline bool IsRoadIndex(uint8_t index) { return index <= 32 || index >= 192; }

TrackLine SpanAt(const Picture& picture, const LineSpot& spot);
TrackData MakeTrackData(const Picture& picture, const TrackSource& track);

}  // namespace zelk::datagen
