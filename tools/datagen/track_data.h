// The track data behind a track picture, in the game's own layout (see
// race/track_data.h): start positions, the finish line and the checkpoints.
// Each line runs as far as its source says, over the road and the ground
// beside it, and is checked on the finished picture: it crosses its stretch
// of road from verge to verge and takes in no other.
#pragma once

#include <cstdint>

#include "gfx/car_rasterizer.h"
#include "picture.h"
#include "race/track_data.h"
#include "track_source.h"

namespace zelk::datagen {

using race::TrackData;
using race::TrackLine;

// A car whose position lies less than LINE_HALF_WIDTH (5) pixels to either
// side of a line's column is on it: on the columns x - 4 .. x + 4 at whole
// pixels, and partly on x - 5 and x + 5 in between.
constexpr int LINE_REACH = static_cast<int>(race::LINE_HALF_WIDTH);

// Road for the race: what the cars do not count as rough ground.
inline bool IsRoadIndex(uint8_t index) { return !gfx::IsRoughGround(index); }

// The line of a source, or an error where it stops on the road or its reach
// (the columns a car touches it on) takes in road of another stretch.
TrackLine MakeLine(const Picture& picture, const LineSpot& spot);
TrackData MakeTrackData(const Picture& picture, const TrackSource& track);

}  // namespace zelk::datagen
