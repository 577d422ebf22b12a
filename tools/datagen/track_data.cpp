/*
 * Turns a track's start positions, finish line and checkpoints into the game's track data, testing
 * each line against the painted picture. MakeLine measures the road through the line's given
 * point, then makes sure that the columns a car can touch it on hold no other stretch of road. A
 * line that breaks a rule ends the work with a DataError naming its source.
 */
#include "track_data.h"

#include <algorithm>
#include <string>
#include <utility>

#include "source_file.h"

namespace zelk::datagen {

TrackLine MakeLine(const Picture& picture, const LineSpot& spot) {
  const auto fail = [&](const std::string& what) { throw DataError(spot.where + ": " + what); };
  const auto at = [](int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
  // Inside is tested first, so At is not asked for a pixel off the picture.
  if (!Picture::Inside(spot.x, spot.y) || !IsRoadIndex(picture.At(spot.x, spot.y)))
    fail(at(spot.x, spot.y) + " is not on the road");
  if (spot.top < 0 || spot.bottom >= SCREEN_HEIGHT) fail("the line must stay on the screen");
  // Across the whole road: ground (or the screen's edge) at both ends.
  int top = spot.y;
  while (top > 0 && IsRoadIndex(picture.At(spot.x, top - 1))) --top;
  int bottom = spot.y;
  while (bottom < SCREEN_HEIGHT - 1 && IsRoadIndex(picture.At(spot.x, bottom + 1))) ++bottom;
  // For road on rows 80 to 103 the line must start at row 79 or higher and end at row 104 or
  // lower. An end on the screen's first or last row is allowed even if that row is road.
  if ((spot.top > 0 && spot.top >= top) || (spot.bottom < SCREEN_HEIGHT - 1 && spot.bottom <= bottom))
    fail("the line ends on the road, which runs from row " + std::to_string(top) + " to " +
         std::to_string(bottom));
  // The road a car can touch the line on is one piece: its own stretch.
  const int left = std::max(0, spot.x - LINE_REACH);
  const int right = std::min(SCREEN_WIDTH - 1, spot.x + LINE_REACH);
  const int columns = right - left + 1;
  // One flag for each pixel of the window, which is the line's rows by at most 2 * LINE_REACH + 1
  // columns, fewer at the screen's edge.
  std::vector<uint8_t> seen(static_cast<size_t>(columns) * (spot.bottom - spot.top + 1), 0);
  const auto cell = [&](int x, int y) -> uint8_t& { return seen[(y - spot.top) * columns + (x - left)]; };
  std::vector<std::pair<int, int>> open = {{spot.x, spot.y}};
  cell(spot.x, spot.y) = 1;
  while (!open.empty()) {
    const auto [x, y] = open.back();
    open.pop_back();
    // A flood fill from the line's point over road pixels. Diagonal neighbours count as joined. It
    // never leaves the window, so two pieces that meet only outside it are treated as separate
    // stretches.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < left || nx > right || ny < spot.top || ny > spot.bottom) continue;
        if (cell(nx, ny) || !IsRoadIndex(picture.At(nx, ny))) continue;
        cell(nx, ny) = 1;
        open.push_back({nx, ny});
      }
    }
  }
  // Road in the window that the fill did not reach belongs to another stretch, and a car there
  // would touch this line too.
  for (int y = spot.top; y <= spot.bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (IsRoadIndex(picture.At(x, y)) && !cell(x, y))
        fail("the line reaches another stretch of road at " + at(x, y));
    }
  }
  return TrackLine{static_cast<uint16_t>(spot.x), static_cast<uint16_t>(spot.top),
                   static_cast<uint16_t>(spot.bottom)};
}

TrackData MakeTrackData(const Picture& picture, const TrackSource& track) {
  TrackData data;
  // Needs both start positions; TrackSource::Read refuses a track without exactly two.
  data.car1StartX = static_cast<uint16_t>(track.starts[0].x);
  data.car1StartY = static_cast<uint16_t>(track.starts[0].y);
  data.car2StartX = static_cast<uint16_t>(track.starts[1].x);
  data.car2StartY = static_cast<uint16_t>(track.starts[1].y);
  data.checkpointCount = static_cast<int16_t>(track.checkpoints.size());
  data.finishLine = MakeLine(picture, track.finish);
  // Checkpoints are stored from slot 1 on, so the first in the source goes to checkpoints[1]; slot
  // 0 is not filled here.
  for (size_t i = 0; i < track.checkpoints.size(); ++i)
    data.checkpoints[i + 1] = MakeLine(picture, track.checkpoints[i]);
  return data;
}

}  // namespace zelk::datagen
