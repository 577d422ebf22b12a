// A test driver that holds a lane: a way round a track at a fixed distance
// from its centre line (hugging a verge, on the grass beyond the kerb) or
// across the infield, steered and braked from the lane ahead as a steady
// driver would, whatever the ground under it. It knows nothing of the lines:
// the race's own lap test says what its laps count for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "cars/race_driver.h"
#include "core/settings.h"
#include "datagen/centre_line.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/geometry.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/car_input.h"
#include "race/race_runner.h"

namespace zelk::testing {

struct LanePoint {
  double x = 0, y = 0;  // screen pixels
  double lap = 0;       // how far round the lap, along the centre line
  double travel = 0;    // from the lane's first point, in units of travel
  double radius = 1e9;  // of the bend the lane takes here
};

// A closed way round: the last point leads back to the first.
struct Lane {
  std::vector<LanePoint> points;
  double lapLength = 0;  // of the centre line
};

// The lane `lateral` pixels right of the centre line (left when negative),
// as the race runs. Inside a bend tighter than that it keeps a pixel off the
// bend's centre.
inline Lane OffsetLane(const datagen::CentreLine& line, double lateral) {
  constexpr double STEP = 0.5;
  Lane lane;
  lane.lapLength = line.Length();
  for (double s = 0; s < line.Length(); s += STEP) {
    const datagen::Point c = line.PointAt(s);
    const double h = line.HeadingAt(s);
    LanePoint p{c.x - lateral * std::sin(h), c.y + lateral * std::cos(h), s, 0};
    for (const datagen::PathElement& e : line.Elements()) {
      if (!e.arc || s < e.s0 || s >= e.s0 + e.length) continue;
      const double r = e.radius - lateral * (e.sweep > 0 ? 1 : -1);  // right turns bend to the right
      p.radius = std::max(r, 1.0);
      if (r < 1) {
        p.x = e.centre.x + (c.x - e.centre.x) / e.radius;
        p.y = e.centre.y + (c.y - e.centre.y) / e.radius;
      }
    }
    lane.points.push_back(p);
  }
  return lane;
}

// The lane with the stretch between the points nearest `from` and `to` left
// out, driven straight across instead.
inline Lane CutAcross(const Lane& lane, double fromX, double fromY, double toX, double toY) {
  const auto nearest = [&](double x, double y) {
    size_t best = 0;
    for (size_t i = 0; i < lane.points.size(); ++i) {
      if (std::hypot(lane.points[i].x - x, lane.points[i].y - y) <
          std::hypot(lane.points[best].x - x, lane.points[best].y - y))
        best = i;
    }
    return best;
  };
  const size_t from = nearest(fromX, fromY), to = nearest(toX, toY);
  const size_t n = lane.points.size();
  Lane cut;
  cut.lapLength = lane.lapLength;
  // From the end of the cut round to its start, then across.
  for (size_t i = to; i != from; i = (i + 1) % n) cut.points.push_back(lane.points[i]);
  const LanePoint a = lane.points[from], b = lane.points[to];
  const double across = std::hypot(b.x - a.x, b.y - a.y);
  double skipped = b.lap - a.lap;
  if (skipped < 0) skipped += lane.lapLength;
  for (double d = 0; d < across; d += 0.5) {
    const double t = d / across;
    double lap = a.lap + skipped * t;
    if (lap >= lane.lapLength) lap -= lane.lapLength;
    cut.points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, lap, 0});
  }
  return cut;
}

// Each point's distance from the first along the lane, in units of travel
// (a pixel down the screen is 1 / 0.75 of one across, as a car moves).
inline void MeasureTravel(Lane& lane) {
  double travel = 0;
  for (size_t i = 0; i < lane.points.size(); ++i) {
    if (i > 0) {
      const LanePoint& a = lane.points[i - 1];
      travel += std::hypot(lane.points[i].x - a.x, (lane.points[i].y - a.y) / gfx::VERTICAL_SCALE);
    }
    lane.points[i].travel = travel;
  }
}

// Steers a car along a lane: toward a point a little ahead of its place on
// the lane, at a speed from which every bend ahead can still be taken.
class LaneDriver {
 public:
  LaneDriver(Lane lane, double x, double y, double startLap) : lane_(std::move(lane)) {
    MeasureTravel(lane_);
    const LanePoint& last = lane_.points.back();
    const LanePoint& first = lane_.points.front();
    length_ = last.travel + std::hypot(first.x - last.x, (first.y - last.y) / gfx::VERTICAL_SCALE);
    // Where the car starts: the nearest point of the lane near its place
    // round the lap (a lane may pass near itself elsewhere).
    double best = 1e9;
    for (size_t i = 0; i < lane_.points.size(); ++i) {
      const LanePoint& p = lane_.points[i];
      double apart = std::fabs(p.lap - startLap);
      apart = std::min(apart, lane_.lapLength - apart);
      if (apart > 40) continue;
      const double d = std::hypot(p.x - x, p.y - y);
      if (d < best) {
        best = d;
        index_ = i;
      }
    }
  }

  race::CarInput Decide(const race::Car& c) {
    Follow(c);
    race::CarInput input;
    const double aim = std::clamp(AIM_MIN + AIM_PER_SPEED * std::fabs(c.speed), AIM_MIN, AIM_MAX);
    const LanePoint& target = Ahead(aim);
    const double direction = std::atan2((target.y - c.y) / gfx::VERTICAL_SCALE, target.x - c.x) * RAD_TO_DEG;
    const double wanted = c.heading + Wrap180(direction - c.heading);
    input.right = c.facing < wanted - STEER_DEADBAND;
    input.left = c.facing > wanted + STEER_DEADBAND;
    const double speed = TargetSpeed(c);
    input.accelerate = c.speed < speed;
    input.brake = c.speed > speed + BRAKE_MARGIN;
    return input;
  }

  // How far round the lap the car is (along the centre line), counting on
  // over every lap since the start.
  double Progress() const { return lane_.points[index_].lap + lane_.lapLength * wraps_; }
  // The lane's length, in units of travel.
  double Length() const { return length_; }
  // The tightest bend of the lane near the car.
  double BendNear() const {
    double tightest = 1e9;
    for (int d = -20; d <= 20; ++d) tightest = std::min(tightest, At(static_cast<long>(index_) + d).radius);
    return tightest;
  }
  // How far the car is from its lane.
  double OffLane(const race::Car& c) const {
    double best = 1e9;
    for (int d = -8; d <= 8; ++d) {
      const LanePoint& p = At(static_cast<long>(index_) + d);
      best = std::min(best, std::hypot(p.x - c.x, p.y - c.y));
    }
    return best;
  }

 private:
  static constexpr double AIM_MIN = 4.0, AIM_PER_SPEED = 5.0, AIM_MAX = 20.0;
  static constexpr double STEER_DEADBAND = 1.0;
  static constexpr double TANGENT_SPAN = 4.0, BEND_SLACK = 0.0, BEND_FROM = 4.0, BEND_STEP = 2.0;
  static constexpr double LOOK_AHEAD = 160.0;
  static constexpr double BRAKE_PER_UNIT = 0.008, MIN_SPEED = 0.12, BRAKE_MARGIN = 0.05;
  static constexpr double OFF_LANE_SLOW = 1.5;
  static constexpr double RAD_TO_DEG = 1.0 / gfx::DEG_TO_RAD;

  static double Wrap180(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
  }

  const LanePoint& At(long i) const {
    const long n = static_cast<long>(lane_.points.size());
    return lane_.points[static_cast<size_t>(((i % n) + n) % n)];
  }

  // Moves the car's place on the lane on to the nearest point a little
  // behind or ahead of it.
  void Follow(const race::Car& c) {
    const size_t n = lane_.points.size();
    size_t best = index_;
    double bestDistance = 1e9;
    for (long d = -20; d <= 60; ++d) {
      const size_t i = static_cast<size_t>((static_cast<long>(index_) + d + static_cast<long>(n)) % n);
      const double dist = std::hypot(lane_.points[i].x - c.x, lane_.points[i].y - c.y);
      if (dist < bestDistance) {
        bestDistance = dist;
        best = i;
      }
    }
    const double before = lane_.points[index_].lap;
    index_ = best;
    const double after = lane_.points[index_].lap;
    if (after < before - lane_.lapLength / 2) ++wraps_;
    if (after > before + lane_.lapLength / 2) --wraps_;
  }

  // The lane point `travel` units ahead of the car's place.
  const LanePoint& Ahead(double travel) const {
    const double from = lane_.points[index_].travel;
    const size_t n = lane_.points.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (index_ + k) % n;
      double ahead = lane_.points[i].travel - from;
      if (ahead < 0) ahead += length_;
      if (ahead >= travel) return lane_.points[i];
    }
    return lane_.points[index_];
  }

  double DirectionAt(double travel) const {
    const LanePoint& a = Ahead(std::max(0.0, travel - TANGENT_SPAN));
    const LanePoint& b = Ahead(travel + TANGENT_SPAN);
    return std::atan2((b.y - a.y) / gfx::VERTICAL_SCALE, b.x - a.x) * RAD_TO_DEG;
  }

  // The fastest speed at which the heading, turning 1 + 1/v degrees a
  // frame at v units a frame, turns `rate` degrees per unit of travel.
  static double CorneringSpeed(double rate) {
    if (rate <= 0) return race::SPEED_LIMIT;
    return std::min(race::SPEED_LIMIT, (1.0 + std::sqrt(1.0 + 4.0 * rate)) / (2.0 * rate));
  }

  double TargetSpeed(const race::Car& c) const {
    double target = race::SPEED_LIMIT;
    for (double s = BEND_FROM; s <= LOOK_AHEAD; s += BEND_STEP) {
      const double bend = std::fabs(Wrap180(DirectionAt(s) - c.heading));
      const double rate = std::max(0.0, bend - BEND_SLACK) / s;
      target = std::min(target, 0.7 * CorneringSpeed(rate) + BRAKE_PER_UNIT * s);
    }
    // Back onto the lane before anything else.
    if (OffLane(c) > OFF_LANE_SLOW) target = MIN_SPEED;
    return std::max(target, MIN_SPEED);
  }

  Lane lane_;
  double length_ = 0;
  size_t index_ = 0;
  long wraps_ = 0;
};

// The game's racing frames for the racing cars, each with the controls
// `decide` gave after the frame before (none in the first). `watch` sees the
// race after each frame with the clock that frame read, and ends the race
// by returning false. Returns the frames run.
using DecideFn = std::function<race::CarInput(race::RaceState& race, int car, int frame)>;
using WatchFn = std::function<bool(const race::RaceState& race, int frame, uint32_t clock)>;

inline int RunRace(int players, int laps, int maxFrames, const DecideFn& decide, const WatchFn& watch) {
  SetTestRace(players, laps);
  race::RaceRunner runner;
  race::CarInput inputs[3];
  int frame = 0;
  for (; frame < maxFrames; ++frame) {
    const uint32_t clock = runner.Clock();
    runner.Run(inputs);
    if (!watch(runner.Race(), frame, clock)) break;
    for (int k = 1; k <= players; ++k) inputs[k] = decide(runner.Race(), k, frame);
  }
  race::ReleaseDrivers();
  dev::ClearKeys();
  return frame;
}

}  // namespace zelk::testing
