// The autopilot's plan of a track: the finish line and the checkpoints in
// the order it drives to them, each with the cheapest way there from every
// pixel of the track.
#pragma once

#include <cstdint>
#include <vector>

#include "race/road_map.h"
#include "race/track_data.h"

namespace zelk::race {

enum class TargetKind { FinishLine, Checkpoint, Waypoint };

struct AutopilotTarget {
  TargetKind kind = TargetKind::FinishLine;
  int checkpoint = 0;  // for a checkpoint: its number, 1..4
  std::vector<RoadPoint> area;
  DistanceField field;
};

struct AutopilotPlan {
  // targets[0] is the finish line; the rest follow in the driving order,
  // after which the finish line comes again. A track without checkpoints
  // gets one waypoint of our own, the far side of the track, to lap round.
  std::vector<AutopilotTarget> targets;
};

// Plans the laps on a track picture (64,000 pixel bytes) with its data.
AutopilotPlan MakeAutopilotPlan(const uint8_t* picture, const TrackData& track);

}  // namespace zelk::race
