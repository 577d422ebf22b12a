// What the autopilot knows of a track: how costly each pixel is to drive on
// (rough ground, the edges of the road) and, for each target, a field of the
// cheapest way there from every pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/screen.h"
#include "race/track_data.h"

namespace zelk::race {

constexpr float UNREACHABLE = 1e30f;

// The eight steps to a pixel's neighbours, in the order ties are settled.
constexpr int NEIGHBOURS = 8;
constexpr int STEP_X[NEIGHBOURS] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int STEP_Y[NEIGHBOURS] = {0, 0, 1, -1, 1, -1, 1, -1};

// Their lengths in units of travel: a pixel down the screen is 1 / 0.75 of
// one across.
extern const double STEP_LENGTH[NEIGHBOURS];

struct RoadPoint {
  int x = 0;
  int y = 0;
};

// The cost of driving over each pixel of a track picture, per unit of travel.
class RoadCost {
 public:
  explicit RoadCost(const uint8_t* picture);
  float At(int x, int y) const { return cost_[y * gfx::SCREEN_WIDTH + x]; }
  bool IsRough(int x, int y) const { return rough_[y * gfx::SCREEN_WIDTH + x] != 0; }

 private:
  std::vector<float> cost_;
  std::vector<uint8_t> rough_;
};

// The cheapest travel cost from every pixel to a target area (cost 0 on it).
class DistanceField {
 public:
  DistanceField() = default;
  DistanceField(const RoadCost& road, const std::vector<RoadPoint>& target);
  float At(int x, int y) const { return distance_[y * gfx::SCREEN_WIDTH + x]; }
  bool Empty() const { return distance_.empty(); }
  // The cheapest pixel of `area`.
  float Least(const std::vector<RoadPoint>& area) const;
  // One step down the field from (x, y) to the cheapest of its eight
  // neighbours; false when none is cheaper (the target is reached) or the
  // target cannot be reached from there. The steps are worked out once,
  // with the field.
  bool Descend(RoadPoint& p) const { return DescendStep(p) >= 0; }
  // The same, telling which of the eight steps it took: REACHED when none
  // is cheaper, CUT_OFF when the pixel cannot reach the target.
  static constexpr int REACHED = -1;
  static constexpr int CUT_OFF = -2;
  int DescendStep(RoadPoint& p) const {
    const uint8_t step = downhill_[p.y * gfx::SCREEN_WIDTH + p.x];
    if (step == NO_STEP) return REACHED;
    if (step == NO_WAY) return CUT_OFF;
    p.x += STEP_X[step];
    p.y += STEP_Y[step];
    return step;
  }
  // The reachable road pixel (not rough ground) farthest from the target.
  RoadPoint Farthest(const RoadCost& road) const;

 private:
  static constexpr uint8_t NO_STEP = 8;
  static constexpr uint8_t NO_WAY = 9;
  void FindSteps();

  std::vector<float> distance_;
  std::vector<uint8_t> downhill_;  // for each pixel its step down, NO_STEP or NO_WAY
};

// The stretch of a line that crosses the road: the rows of its column from
// the first road pixel to the last. A line also runs over the ground beside
// the road, so that a car off the road passes it too; the autopilot keeps
// to the road. A line without road is kept whole.
TrackLine RoadPartOf(const TrackLine& line, const RoadCost& road);
// The pixels on which a car counts as on the line, kept a little inside
// the line's ends.
std::vector<RoadPoint> LineArea(const TrackLine& line);
// The pixels within `radius` of a point.
std::vector<RoadPoint> DiscArea(RoadPoint centre, int radius);

}  // namespace zelk::race
