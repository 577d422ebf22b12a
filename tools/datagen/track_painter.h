// Paints a whole track picture from its source: ground, gravel traps, road,
// scenery, the strip behind the race display; then its track data.
#pragma once

#include "palette.h"
#include "picture.h"
#include "track_data.h"
#include "track_source.h"

namespace zelk::datagen {

struct TrackFile {
  Picture picture;
  TrackData data;
  std::vector<uint8_t> Bytes() const;  // 64,814 bytes
};

TrackFile PaintTrack(const TrackSource& track, const Palette& palette);

}  // namespace zelk::datagen
