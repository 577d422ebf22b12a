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
  // neighbours; false when none is cheaper (the target is reached).
  bool Descend(RoadPoint& p) const;
  // The reachable road pixel (not rough ground) farthest from the target.
  RoadPoint Farthest(const RoadCost& road) const;

 private:
  std::vector<float> distance_;
};

// The pixels on which a car counts as on the line, kept a little inside
// the line's ends.
std::vector<RoadPoint> LineArea(const TrackLine& line);
// The pixels within `radius` of a point.
std::vector<RoadPoint> DiscArea(RoadPoint centre, int radius);

}  // namespace zelk::race
