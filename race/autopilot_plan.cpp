#include "race/autopilot_plan.h"

#include <algorithm>
#include <numeric>

namespace zelk::race {
namespace {

// Orders whose lap is this much longer than the shortest still count as
// shortest (the two directions round a track cost about the same).
constexpr float ORDER_TOLERANCE = 1.05f;
// How far beside the finish line the way on to the first checkpoint is
// looked at, to tell the two directions round the track apart.
constexpr int SIDE_PROBE = 8;

AutopilotTarget MakeTarget(const RoadCost& road, TargetKind kind, int checkpoint,
                           std::vector<RoadPoint> area) {
  AutopilotTarget target;
  target.kind = kind;
  target.checkpoint = checkpoint;
  target.area = std::move(area);
  target.field = DistanceField(road, target.area);
  return target;
}

float LapCost(const std::vector<AutopilotTarget>& targets, const std::vector<int>& order) {
  float cost = 0;
  int from = 0;
  for (int next : order) {
    cost += targets[next].field.Least(targets[from].area);
    from = next;
  }
  return cost + targets[0].field.Least(targets[from].area);
}

// Cars start pointing right and cross the finish line that way when they
// start left of it, else the other way: a first checkpoint that lies on
// the far side of the line needs no turn after the crossing.
bool LeavesForward(const TrackData& track, const RoadCost& road, const AutopilotTarget& first) {
  const TrackLine line = RoadPartOf(track.finishLine, road);
  const int side = track.car1StartX <= line.x + LINE_HALF_WIDTH ? 1 : -1;
  const int y = std::clamp((line.top + line.bottom) / 2, 0, gfx::SCREEN_HEIGHT - 1);
  const int ahead = std::clamp(line.x + side * SIDE_PROBE, 0, gfx::SCREEN_WIDTH - 1);
  const int behind = std::clamp(line.x - side * SIDE_PROBE, 0, gfx::SCREEN_WIDTH - 1);
  return first.field.At(ahead, y) <= first.field.At(behind, y);
}

// The shortest round of the checkpoints, leaving the finish line forward
// where that is as short; the numbered order when it is among them.
std::vector<int> DrivingOrder(const std::vector<AutopilotTarget>& targets, const TrackData& track,
                              const RoadCost& road) {
  std::vector<int> order(targets.size() - 1);
  std::iota(order.begin(), order.end(), 1);
  std::vector<std::vector<int>> orders;
  std::vector<float> costs;
  do {
    orders.push_back(order);
    costs.push_back(LapCost(targets, order));
  } while (std::next_permutation(order.begin(), order.end()));
  const float shortest = *std::min_element(costs.begin(), costs.end());
  size_t best = 0;
  int bestScore = -1;
  for (size_t i = 0; i < orders.size(); ++i) {
    if (costs[i] > shortest * ORDER_TOLERANCE) continue;
    const int score = orders[i].empty() || LeavesForward(track, road, targets[orders[i][0]]) ? 1 : 0;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return orders[best];
}

}  // namespace

AutopilotPlan MakeAutopilotPlan(const uint8_t* picture, const TrackData& track) {
  const RoadCost road(picture);
  std::vector<AutopilotTarget> targets;
  // Aimed at where the lines cross the road.
  const auto area = [&](const TrackLine& line) { return LineArea(RoadPartOf(line, road)); };
  targets.push_back(MakeTarget(road, TargetKind::FinishLine, 0, area(track.finishLine)));
  for (int i = 1; i <= track.checkpointCount; ++i) {
    targets.push_back(MakeTarget(road, TargetKind::Checkpoint, i, area(track.checkpoints[i])));
  }
  if (targets.size() == 1) {
    const RoadPoint far = targets[0].field.Farthest(road);
    targets.push_back(MakeTarget(road, TargetKind::Waypoint, 0, DiscArea(far, 4)));
  }
  AutopilotPlan plan;
  for (int index : DrivingOrder(targets, track, road)) plan.targets.push_back(targets[index]);
  plan.targets.insert(plan.targets.begin(), std::move(targets[0]));
  return plan;
}

}  // namespace zelk::race
