/*
 * Paints a track in layers on one canvas, resolves it to a picture and derives the track data from
 * that. PaintScenery runs twice with the same statements, before and after the road, its last
 * argument telling the passes apart.
 */
#include "track_painter.h"

#include "canvas.h"
#include "centre_line.h"
#include "road.h"
#include "scenery.h"

namespace zelk::datagen {

std::vector<uint8_t> TrackFile::Bytes() const {
  std::vector<uint8_t> bytes = picture.Bytes();
  // Makes room for the track data behind the picture; bytes.data() must be taken after this, since
  // resizing may move the buffer.
  bytes.resize(gfx::TRACK_FILE_SIZE);
  race::WriteTrackData(data, bytes.data() + gfx::TRACK_DATA_OFFSET);
  return bytes;
}

TrackFile PaintTrack(const TrackSource& track, const Palette& palette) {
  const CentreLine line(track.corners);
  Canvas canvas;
  SceneryContext context{canvas, palette, track.seed, line, track.width / 2, track.sprites};
  PaintScenery(context, track.scenery, true);
  PaintGravelTraps(canvas, line, track, palette);
  PaintRoad(canvas, line, track, palette);
  PaintScenery(context, track.scenery, false);
  TrackFile file;
  canvas.Resolve(file.picture);
  file.picture.palette = palette.Colours();
  // Must follow Resolve, because MakeTrackData tests the lines against the picture's final pixels.
  file.data = MakeTrackData(file.picture, track);
  return file;
}

}  // namespace zelk::datagen
