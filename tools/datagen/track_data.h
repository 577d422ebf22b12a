// The track data behind a track picture, in the game's own layout (see
// race/track_data.h): start positions, the finish line and the checkpoints.
// Each line is measured on the finished picture, from the spot the source
// names up and down to the last road pixel, so it spans its stretch of road
// from verge to verge whatever the art around it.
#pragma once

#include <cstdint>

#include "gfx/car_rasterizer.h"
#include "picture.h"
#include "race/track_data.h"
#include "track_source.h"

namespace zelk::datagen {

using race::TrackData;
using race::TrackLine;

// Road for the race: what the cars do not count as rough ground.
inline bool IsRoadIndex(uint8_t index) { return !gfx::IsRoughGround(index); }

TrackLine SpanAt(const Picture& picture, const LineSpot& spot);
TrackData MakeTrackData(const Picture& picture, const TrackSource& track);

}  // namespace zelk::datagen
