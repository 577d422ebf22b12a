/*
 * Turns a track picture into driving costs and searches them for the cheapest way to a target from
 * every pixel. RoadCost marks rough ground and makes the road near it dearer. DistanceField
 * spreads outward from the target pixels over those costs and ends by storing one downhill step
 * per pixel, so that following a route later is only a table lookup. The line and disc functions
 * give lists of on-screen pixels in the form a field takes as its target. The pixel tables are all
 * indexed y * width + x.
 */
#include "race/road_map.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "gfx/car_rasterizer.h"
#include "gfx/geometry.h"
#include "race/car_dynamics.h"

namespace zelk::race {
namespace {

constexpr int CELLS = gfx::SCREEN_WIDTH * gfx::SCREEN_HEIGHT;
// Rough ground slows a car to a crawl: drive around it whenever possible.
constexpr float ROUGH_COST = 30.0f;
// Within this many pixels of rough ground the nose may swing onto it.
constexpr int EDGE_CLEARANCE = 9;
constexpr float EDGE_COST = 3.0f;
// A line's ends often lie on the edge of the road: aim inside them.
constexpr int LINE_END_MARGIN = 2;

constexpr const int* DX = STEP_X;
constexpr const int* DY = STEP_Y;

// Travel is measured as the car moves: a pixel down the screen takes
// 1 / 0.75 of the motion of a pixel across.
double Length(int k) {
  const double dx = DX[k];
  const double dy = DY[k] / gfx::VERTICAL_SCALE;
  return std::sqrt(dx * dx + dy * dy);
}

// Tested on x and y apart, before an index is formed: x = -1 in row 5 would otherwise index the
// last pixel of row 4.
bool Inside(int x, int y) { return x >= 0 && x < gfx::SCREEN_WIDTH && y >= 0 && y < gfx::SCREEN_HEIGHT; }

// Pixels (in whole steps, diagonals counting one) to the nearest rough ground.
std::vector<int> Clearance(const std::vector<uint8_t>& rough) {
  // Breadth-first from all rough pixels at once, so the first value a pixel gets is its smallest.
  // Pixels the spread does not reach keep the cap, EDGE_CLEARANCE.
  std::vector<int> clearance(CELLS, EDGE_CLEARANCE);
  std::queue<int> open;
  for (int i = 0; i < CELLS; ++i) {
    if (rough[i]) {
      clearance[i] = 0;
      open.push(i);
    }
  }
  while (!open.empty()) {
    const int i = open.front();
    open.pop();
    // The neighbours would get the cap, and none holds more than that, so the spread ends here.
    if (clearance[i] + 1 >= EDGE_CLEARANCE) continue;
    for (int k = 0; k < NEIGHBOURS; ++k) {
      const int x = i % gfx::SCREEN_WIDTH + DX[k];
      const int y = i / gfx::SCREEN_WIDTH + DY[k];
      if (!Inside(x, y)) continue;
      const int j = y * gfx::SCREEN_WIDTH + x;
      if (clearance[j] > clearance[i] + 1) {
        clearance[j] = clearance[i] + 1;
        open.push(j);
      }
    }
  }
  return clearance;
}

}  // namespace

const double STEP_LENGTH[NEIGHBOURS] = {Length(0), Length(1), Length(2), Length(3),
                                        Length(4), Length(5), Length(6), Length(7)};

RoadCost::RoadCost(const uint8_t* picture) : cost_(CELLS), rough_(CELLS) {
  for (int i = 0; i < CELLS; ++i) rough_[i] = gfx::IsRoughGround(picture[i]) ? 1 : 0;
  const std::vector<int> clearance = Clearance(rough_);
  for (int i = 0; i < CELLS; ++i) {
    if (rough_[i]) {
      cost_[i] = ROUGH_COST;
    } else {
      const float near = static_cast<float>(EDGE_CLEARANCE - clearance[i]) / EDGE_CLEARANCE;
      // Squaring keeps the extra cost close to the edge: clearance 1 gives near = 8/9 and a cost
      // of about 3.37, clearance 5 gives 4/9 and about 1.59, clearance 9 exactly 1.
      cost_[i] = 1.0f + EDGE_COST * near * near;
    }
  }
}

DistanceField::DistanceField(const RoadCost& road, const std::vector<RoadPoint>& target)
    : distance_(CELLS, UNREACHABLE) {
  using Entry = std::pair<float, int>;
  // Dijkstra's search: std::greater puts the smallest cost on top, and a pixel's cost is final
  // once it is taken, because each step costs more than zero.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  for (const RoadPoint& p : target) {
    if (!Inside(p.x, p.y)) continue;
    distance_[p.y * gfx::SCREEN_WIDTH + p.x] = 0;
    open.push({0.0f, p.y * gfx::SCREEN_WIDTH + p.x});
  }
  float steps[NEIGHBOURS];
  for (int k = 0; k < NEIGHBOURS; ++k) steps[k] = static_cast<float>(STEP_LENGTH[k]);
  while (!open.empty()) {
    const auto [d, i] = open.top();
    open.pop();
    // A pixel is pushed again whenever its cost falls; its older, dearer entries are dropped here
    // when they surface.
    if (d > distance_[i]) continue;
    const int x0 = i % gfx::SCREEN_WIDTH;
    const int y0 = i / gfx::SCREEN_WIDTH;
    for (int k = 0; k < NEIGHBOURS; ++k) {
      const int x = x0 + DX[k];
      const int y = y0 + DY[k];
      if (!Inside(x, y)) continue;
      const int j = y * gfx::SCREEN_WIDTH + x;
      // The cost of a step is that of the two pixels it joins.
      const float nd = d + steps[k] * 0.5f * (road.At(x0, y0) + road.At(x, y));
      if (nd < distance_[j]) {
        distance_[j] = nd;
        open.push({nd, j});
      }
    }
  }
  // Must come last: the steps compare neighbours' costs, which are final only now.
  FindSteps();
}

float DistanceField::Least(const std::vector<RoadPoint>& area) const {
  float least = UNREACHABLE;
  for (const RoadPoint& p : area) {
    if (Inside(p.x, p.y)) least = std::min(least, At(p.x, p.y));
  }
  return least;
}

// The first of the cheapest neighbours that is cheaper than the pixel; no
// way at all from a pixel that cannot reach the target.
void DistanceField::FindSteps() {
  downhill_.assign(CELLS, NO_STEP);
  for (int y0 = 0; y0 < gfx::SCREEN_HEIGHT; ++y0) {
    for (int x0 = 0; x0 < gfx::SCREEN_WIDTH; ++x0) {
      float best = At(x0, y0);
      // Rough ground costs more but blocks nothing, so this happens only when no target point lies
      // on the screen.
      if (best >= UNREACHABLE) {
        downhill_[y0 * gfx::SCREEN_WIDTH + x0] = NO_WAY;
        continue;
      }
      uint8_t step = NO_STEP;
      for (int k = 0; k < NEIGHBOURS; ++k) {
        const int x = x0 + DX[k];
        const int y = y0 + DY[k];
        // Strictly less than a falling best: among equal neighbours the first in STEP_X order
        // wins, and each step lowers the cost, so a descent cannot go round in circles.
        if (Inside(x, y) && At(x, y) < best) {
          best = At(x, y);
          step = static_cast<uint8_t>(k);
        }
      }
      downhill_[y0 * gfx::SCREEN_WIDTH + x0] = step;
    }
  }
}

RoadPoint DistanceField::Farthest(const RoadCost& road) const {
  int best = 0;
  // Below zero, so that a target pixel at distance 0 can still be chosen. With no reachable road
  // pixel the answer stays (0, 0).
  float farthest = -1;
  for (int i = 0; i < CELLS; ++i) {
    const bool road_pixel = !road.IsRough(i % gfx::SCREEN_WIDTH, i / gfx::SCREEN_WIDTH);
    if (road_pixel && distance_[i] < UNREACHABLE && distance_[i] > farthest) {
      farthest = distance_[i];
      best = i;
    }
  }
  return {best % gfx::SCREEN_WIDTH, best / gfx::SCREEN_WIDTH};
}

TrackLine RoadPartOf(const TrackLine& line, const RoadCost& road) {
  // Such a column has no pixels, and IsRough would read from a following row instead.
  if (line.x >= gfx::SCREEN_WIDTH) return line;
  int first = -1;
  int last = -1;
  for (int y = line.top; y <= std::min<int>(line.bottom, gfx::SCREEN_HEIGHT - 1); ++y) {
    if (road.IsRough(line.x, y)) continue;
    if (first < 0) first = y;
    // Rough gaps in between are kept: road at rows 60 to 70 and 80 to 90 gives 60 to 90.
    last = y;
  }
  if (first < 0) return line;
  return TrackLine{line.x, static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
}

std::vector<RoadPoint> LineArea(const TrackLine& line) {
  int top = line.top;
  int bottom = line.bottom;
  // Short lines keep their full length: rows 50 to 58 stay as they are, while 50 to 59 become 52
  // to 57.
  if (bottom - top > 4 * LINE_END_MARGIN) {
    top += LINE_END_MARGIN;
    bottom -= LINE_END_MARGIN;
  }
  std::vector<RoadPoint> area;
  // OnTrackLine wants a car strictly nearer than LINE_HALF_WIDTH; stopping one pixel short keeps
  // each column here within that.
  const int halfWidth = static_cast<int>(LINE_HALF_WIDTH) - 1;
  for (int y = std::max(top, 0); y <= std::min(bottom, gfx::SCREEN_HEIGHT - 1); ++y) {
    for (int x = line.x - halfWidth; x <= line.x + halfWidth; ++x) {
      if (Inside(x, y)) area.push_back({x, y});
    }
  }
  return area;
}

std::vector<RoadPoint> DiscArea(RoadPoint centre, int radius) {
  std::vector<RoadPoint> area;
  for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
      const int dx = x - centre.x;
      const int dy = y - centre.y;
      if (dx * dx + dy * dy <= radius * radius && Inside(x, y)) area.push_back({x, y});
    }
  }
  return area;
}

}  // namespace zelk::race
