#include "track_painter.h"

#include "canvas.h"
#include "centre_line.h"
#include "road.h"
#include "scenery.h"

namespace zelk::datagen {
namespace {

RoadStyle StyleFor(const TrackSource& track) {
  RoadStyle style;
  if (track.theme == "raceway") return style;
  if (track.theme == "gravelpit") {
    style.edgeLines = false;
    style.kerbStripe = 3;
    style.specks = 0.12;
    return style;
  }
  if (track.theme == "stadium") {
    style.trapDepth = 10;
    return style;
  }
  throw DataError(track.fileName + ": the theme is raceway, gravelpit or stadium");
}

}  // namespace

std::vector<uint8_t> TrackFile::Bytes() const {
  std::vector<uint8_t> bytes = picture.Bytes();
  const std::vector<uint8_t> tail = data.Bytes();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TrackFile PaintTrack(const TrackSource& track, const Palette& palette) {
  const RoadStyle style = StyleFor(track);
  const CentreLine line(track.corners);
  Canvas canvas;
  SceneryContext context{canvas, palette, track.seed};
  PaintScenery(context, track.scenery, true);
  PaintGravelTraps(canvas, line, track, palette, style);
  PaintRoad(canvas, line, track, palette, style);
  PaintScenery(context, track.scenery, false);
  TrackFile file;
  canvas.Resolve(file.picture);
  file.picture.palette = palette.Colours();
  file.data = MakeTrackData(file.picture, track);
  return file;
}

}  // namespace zelk::datagen
