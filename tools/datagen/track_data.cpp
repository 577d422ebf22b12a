#include "track_data.h"

#include "source_file.h"

namespace zelk::datagen {

TrackLine SpanAt(const Picture& picture, const LineSpot& spot) {
  if (!Picture::Inside(spot.x, spot.y) || !IsRoadIndex(picture.At(spot.x, spot.y))) {
    throw DataError(spot.where + ": (" + std::to_string(spot.x) + ", " + std::to_string(spot.y) +
                    ") is not on the road");
  }
  int top = spot.y;
  while (top > 0 && IsRoadIndex(picture.At(spot.x, top - 1))) --top;
  int bottom = spot.y;
  while (bottom < SCREEN_HEIGHT - 1 && IsRoadIndex(picture.At(spot.x, bottom + 1))) ++bottom;
  return TrackLine{static_cast<uint16_t>(spot.x), static_cast<uint16_t>(top), static_cast<uint16_t>(bottom)};
}

TrackData MakeTrackData(const Picture& picture, const TrackSource& track) {
  TrackData data;
  data.car1StartX = static_cast<uint16_t>(track.starts[0].x);
  data.car1StartY = static_cast<uint16_t>(track.starts[0].y);
  data.car2StartX = static_cast<uint16_t>(track.starts[1].x);
  data.car2StartY = static_cast<uint16_t>(track.starts[1].y);
  data.checkpointCount = static_cast<int16_t>(track.checkpoints.size());
  data.finishLine = SpanAt(picture, track.finish);
  for (size_t i = 0; i < track.checkpoints.size(); ++i)
    data.checkpoints[i + 1] = SpanAt(picture, track.checkpoints[i]);
  return data;
}

}  // namespace zelk::datagen
