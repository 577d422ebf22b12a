#include "race/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "core/pictures.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/geometry.h"
#include "math/trig.h"
#include "race/autopilot_plan.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/computer_drivers.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

// How far ahead the driver looks, in units of travel.
constexpr double LOOK_AHEAD = 160.0;
constexpr int MAX_TARGETS_AHEAD = 2;
// The point steered at lies this far ahead, more when fast.
constexpr double AIM_MIN = 6.0;
constexpr double AIM_PER_SPEED = 5.0;
constexpr double AIM_MAX = 20.0;
constexpr double STEER_DEADBAND = 1.0;
// The bend ahead: the way's direction is taken over this many units either
// side of a point; a bend of less than BEND_SLACK degrees is driven flat out.
constexpr double TANGENT_SPAN = 6.0;
constexpr double BEND_SLACK = 10.0;
const double TAN_BEND_SLACK = math::Tan(BEND_SLACK * gfx::DEG_TO_RAD);
constexpr double BEND_FROM = 8.0;
constexpr double BEND_STEP = 5.0;
// Speed a car sheds per unit of travel under the brake, with a margin.
constexpr double BRAKE_PER_UNIT = 0.008;
constexpr double MIN_TARGET_SPEED = 0.6;
constexpr double BRAKE_MARGIN = 0.15;
constexpr double RAD_TO_DEG = 1.0 / gfx::DEG_TO_RAD;

// A car that has come no nearer its target for this long is stuck (nose in
// the rough, against the screen's edge, round in circles): it backs away
// for a while, turning towards its way, then drives on.
constexpr int STUCK_FRAMES = 70;
constexpr float PROGRESS_STEP = 3.0f;
constexpr int BACK_AWAY_FRAMES = 50;
constexpr double BACK_OUT_FROM = 110.0;
constexpr double BACK_OUT_UNTIL = 60.0;
constexpr double BACK_OUT_SPEED = 0.6;

// The plans of the tracks raced, newest first: a plan costs tens of
// milliseconds and depends only on the track's picture and data, so each is
// made once. Kept with the picture, so that a track changed in place is
// planned anew.
struct KeptPlan {
  uint32_t crc = 0;
  std::vector<uint8_t> picture;
  TrackData track;
  AutopilotPlan plan;
};
constexpr size_t KEPT_PLANS = 4;
std::list<KeptPlan> keptPlans;  // a plan stays where it is while kept

const AutopilotPlan* plan = nullptr;

struct WayPoint {
  double x, y;  // in units of travel: screen x, screen y / 0.75
  double along;
};

// The trace below takes at most this many steps, each adding one point.
constexpr int TRACE_STEPS = 1000;

// The way ahead, traced anew every frame into the same room: nothing is
// allocated while a race runs.
struct Way {
  WayPoint points[TRACE_STEPS + 1];
  int count = 0;
  double targetAt = -1;  // how far along the way the current target is reached

  void Clear() {
    count = 0;
    targetAt = -1;
  }
  void Add(double x, double y, double along) { points[count++] = {x, y, along}; }
  const WayPoint& Front() const { return points[0]; }
  const WayPoint& Back() const { return points[count - 1]; }
};

Way way;

const AutopilotTarget& TargetAt(size_t stage) { return plan->targets[stage % plan->targets.size()]; }

bool Reached(const Car& c, const AutopilotCar& p, const AutopilotTarget& t) {
  switch (t.kind) {
    case TargetKind::FinishLine:
      return c.lapCount != p.lapCount;
    case TargetKind::Checkpoint:
      return c.checkpointPassed[t.checkpoint];
    case TargetKind::Waypoint: {
      const int x = std::clamp(static_cast<int>(std::lround(c.x)), 0, gfx::SCREEN_WIDTH - 1);
      const int y = std::clamp(static_cast<int>(std::lround(c.y)), 0, gfx::SCREEN_HEIGHT - 1);
      return t.field.At(x, y) < 4.0f;
    }
  }
  return false;
}

// Moves the car's stage on past every target it has reached.
void Advance(const Car& c, AutopilotCar& p) {
  for (size_t n = 0; n < plan->targets.size() && Reached(c, p, TargetAt(p.stage)); ++n) {
    if (TargetAt(p.stage).kind == TargetKind::FinishLine) p.lapCount = c.lapCount;
    ++p.stage;
  }
}

RoadPoint Pixel(double x, double y) {
  return {std::clamp(static_cast<int>(std::lround(x)), 0, gfx::SCREEN_WIDTH - 1),
          std::clamp(static_cast<int>(std::lround(y)), 0, gfx::SCREEN_HEIGHT - 1)};
}

// Each row of the screen in units of travel, divided out once: a division a
// step of the way would be most of a decision's time.
struct RowUnits {
  double units[gfx::SCREEN_HEIGHT];
  RowUnits() {
    for (int y = 0; y < gfx::SCREEN_HEIGHT; ++y) units[y] = y / gfx::VERTICAL_SCALE;
  }
  double operator[](int y) const { return units[y]; }
};
const RowUnits ROW_UNITS;

// A trace goes down the fields' steps, and from a given pixel towards a
// given target it always takes the same ones. Most of its time is the wait
// for each step's look-up, which needs the pixel the step before led to;
// yet a car's way this frame mostly runs down the pixels of its way last
// frame. So a trace keeps the steps it took, and the next trace of that car,
// once it comes onto one of the first pixels of the last one towards the
// same target, takes its steps from there as they were kept. The way is the
// same to the bit: the same steps in the same order, each distance added as
// before. It is a memo only: no decision depends on what it holds.
constexpr int MEMO_WINDOW = 24;  // the pixels looked for: more than a frame's travel
constexpr int8_t TRACE_CUT_OFF = DistanceField::CUT_OFF;
struct TraceSteps {
  int count = 0;
  int8_t steps[TRACE_STEPS];  // each a step 0..7, REACHED or CUT_OFF
  // Where the first steps were taken from: the pixel and the stage.
  int pixel[MEMO_WINDOW];
  size_t stage[MEMO_WINDOW];
};
struct TraceMemo {
  const Car* car = nullptr;  // whose it is: only chooses the memo
  const AutopilotPlan* plan = nullptr;
  TraceSteps traces[2];
  int last = 0;  // which of the two is the last trace
};

TraceMemo* TraceMemos() {
  static TraceMemo memos[3];
  return memos;
}

// A new plan may lie where an old one lay: no step kept is taken again.
void ForgetTraces() {
  for (int i = 0; i < 3; ++i) {
    TraceMemos()[i].plan = nullptr;
    TraceMemos()[i].traces[0].count = 0;
    TraceMemos()[i].traces[1].count = 0;
  }
}

TraceMemo& MemoFor(const Car& c) {
  TraceMemo* memos = TraceMemos();
  static int next = 0;
  TraceMemo* memo = nullptr;
  for (int i = 0; i < 3 && memo == nullptr; ++i) {
    if (memos[i].car == &c) memo = &memos[i];
  }
  if (memo == nullptr) {
    memo = &memos[next];
    next = (next + 1) % 3;
    memo->car = &c;
    memo->plan = nullptr;
  }
  if (memo->plan != plan) {
    memo->plan = plan;
    memo->traces[0].count = 0;
    memo->traces[1].count = 0;
  }
  return *memo;
}

// Where the last trace took a step from this pixel towards this stage, if
// it did so among its first steps: the steps from there on are the same.
int KeptStepsFrom(const TraceSteps& last, int pixel, size_t stage) {
  const int window = std::min(last.count, MEMO_WINDOW);
  for (int i = 0; i < window; ++i) {
    if (last.pixel[i] == pixel && last.stage[i] == stage) return i;
  }
  return -1;
}

// The way ahead down the fields of the current target and the next ones.
void TraceWay(const Car& c, size_t stage, Way& w) {
  TraceMemo& memo = MemoFor(c);
  const TraceSteps& last = memo.traces[memo.last];
  TraceSteps& now = memo.traces[memo.last ^ 1];
  now.count = 0;
  int kept = -1;  // the next step of the last trace to take, once on it
  w.Clear();
  RoadPoint p = Pixel(c.x, c.y);
  w.Add(c.x, c.y / gfx::VERTICAL_SCALE, 0);
  int switches = 0;
  double along = 0;
  // The field is looked up only when the target changes.
  const DistanceField* field = &TargetAt(stage).field;
  for (int guard = 0; guard < TRACE_STEPS && along < LOOK_AHEAD; ++guard) {
    const int pixel = p.y * gfx::SCREEN_WIDTH + p.x;
    if (kept < 0 && now.count < MEMO_WINDOW) kept = KeptStepsFrom(last, pixel, stage);
    int step;
    if (kept >= 0 && kept < last.count) {
      step = last.steps[kept++];
      if (step >= 0) {
        p.x += STEP_X[step];
        p.y += STEP_Y[step];
      }
    } else {
      step = field->DescendStep(p);
    }
    if (now.count < MEMO_WINDOW) {
      now.pixel[now.count] = pixel;
      now.stage[now.count] = stage;
    }
    now.steps[now.count++] = static_cast<int8_t>(step);
    if (step == TRACE_CUT_OFF) break;
    if (step == DistanceField::REACHED) {
      if (w.targetAt < 0) w.targetAt = along;
      if (++switches > MAX_TARGETS_AHEAD) break;
      field = &TargetAt(++stage).field;
      continue;
    }
    along += STEP_LENGTH[step];
    w.Add(static_cast<double>(p.x), ROW_UNITS[p.y], along);
  }
  memo.last ^= 1;
}

// The first point at least `along` down the way (the last one if none is),
// searched on from `from`: the points lie in order of distance.
int IndexAt(const Way& w, double along, int from = 0) {
  int i = from;
  while (i < w.count - 1 && w.points[i].along < along) ++i;
  return i;
}

const WayPoint& PointAt(const Way& w, double along) { return w.points[IndexAt(w, along)]; }

double Wrap180(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

double DirectionDeg(const WayPoint& from, const WayPoint& to) {
  return math::Atan2(to.y - from.y, to.x - from.x) * RAD_TO_DEG;
}

// The angle in degrees (0..180) between two directions, from their cross
// and dot products: atan2 by a polynomial, within a hundredth of a degree
// (a driver's eye needs no more, and the bends ahead are looked at some
// thirty times a frame).
double AngleBetween(double cross, double dot) {
  const double c = std::fabs(cross);
  const double d = std::fabs(dot);
  const double high = std::max(c, d);
  if (high == 0) return 0;
  const double a = std::min(c, d) / high;
  const double s = a * a;
  double r = (((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s) * a + a;
  if (c > d) r = 1.5707963267948966 - r;
  if (dot < 0) r = 3.141592653589793 - r;
  return r * RAD_TO_DEG;
}

// The fastest speed at which the heading, turning 1 + 1/v degrees a frame
// at v units a frame, turns `rate` degrees per unit of travel.
double CorneringSpeed(double rate) {
  if (rate <= 0) return SPEED_LIMIT;
  return std::min(SPEED_LIMIT, (1.0 + std::sqrt(1.0 + 4.0 * rate)) / (2.0 * rate));
}

// The speed to drive at now, so that every bend ahead can still be taken
// after braking for it. Both ends of the span move forward with s, so the
// points are found by walking on from where they were.
double TargetSpeed(const Car& c, const Way& w) {
  double target = SPEED_LIMIT;
  const double end = w.Back().along;
  int behind = 0;
  int ahead = 0;
  // The bend is the angle between the way there and the car's heading,
  // from the two directions' cross and dot products.
  const double angle = c.heading * gfx::DEG_TO_RAD;
  const double hx = math::Cos(angle);
  const double hy = math::Sin(angle);
  for (double s = BEND_FROM; s + TANGENT_SPAN <= end; s += BEND_STEP) {
    // What a bend this far on must leave for the cornering speed to lower
    // the target. A bend's speed is never below nothing, so once the braking
    // distance alone reaches the target no bend further on can lower it.
    const double need = target - BRAKE_PER_UNIT * s;
    if (need <= 0) break;
    behind = IndexAt(w, s - TANGENT_SPAN, behind);
    ahead = IndexAt(w, s + TANGENT_SPAN, ahead);
    const double dx = w.points[ahead].x - w.points[behind].x;
    const double dy = w.points[ahead].y - w.points[behind].y;
    const double cross = hx * dy - hy * dx;
    const double dot = hx * dx + hy * dy;
    // Within the slack the bend is driven flat out: no angle is needed.
    if (dot > 0 && std::fabs(cross) <= TAN_BEND_SLACK * dot) continue;
    const double over = AngleBetween(cross, dot) - BEND_SLACK;
    // A bend within the slack, or one whose cornering speed is surely at
    // least `need`, leaves the target as it is: the speed, at turning rate
    // x = over / s, is above (1 + 3x) / (x (1 + 2x)) (as the root of
    // 1 + 4x is above (1 + 4x) / (1 + 2x)), which is compared multiplied
    // out, with a margin far wider than the roundings of either side. Only
    // the bends that may lower it take a root and a division.
    if (over <= 0 || (s * s + 3.0 * over * s) * (1.0 - 1e-9) >= need * over * (s + 2.0 * over)) continue;
    target = std::min(target, CorneringSpeed(over / s) + BRAKE_PER_UNIT * s);
  }
  return std::max(target, MIN_TARGET_SPEED);
}

// Watches the cost left to the current target; true once the car has got
// no nearer for STUCK_FRAMES.
bool Stuck(const Car& c, AutopilotCar& p, uint32_t stageBefore) {
  const RoadPoint at = Pixel(c.x, c.y);
  const float left = TargetAt(p.stage).field.At(at.x, at.y);
  if (p.stage != stageBefore || left < p.bestLeft - PROGRESS_STEP) {
    p.bestLeft = left;
    p.framesWithoutProgress = 0;
    return false;
  }
  return ++p.framesWithoutProgress >= STUCK_FRAMES;
}

// Turns the body to point where the car should travel (the heading follows
// it); returns how far it still has to turn, in degrees.
double Steer(const Car& c, const Way& w, CarInput& keys) {
  double aim = std::clamp(AIM_MIN + AIM_PER_SPEED * std::fabs(c.speed), AIM_MIN, AIM_MAX);
  // Never cut past the line it is heading for.
  if (w.targetAt >= 0) aim = std::min(aim, w.targetAt + 4.0);
  const WayPoint& target = PointAt(w, aim);
  const WayPoint& here = w.Front();
  if (math::Hypot(target.x - here.x, target.y - here.y) < 0.5) return 0;
  const double wanted = c.heading + Wrap180(DirectionDeg(here, target) - c.heading);
  keys.right = c.facing < wanted - STEER_DEADBAND;
  keys.left = c.facing > wanted + STEER_DEADBAND;
  return wanted - c.facing;
}

// The car's reference point on rough ground, as the track picture shows it.
bool OnRoughGround(const Car& c) {
  const RoadPoint at = Pixel(c.x, c.y);
  return gfx::IsRoughGround(gfx::BackgroundBuffer[at.y * gfx::SCREEN_WIDTH + at.x]);
}

}  // namespace

const AutopilotPlan& PlanTrack(const uint8_t* picture, const TrackData& track) {
  const uint32_t crc = core::TrackCrc(picture, gfx::SCREEN_BYTES);
  for (auto kept = keptPlans.begin(); kept != keptPlans.end(); ++kept) {
    if (kept->crc != crc || !(kept->track == track) ||
        std::memcmp(kept->picture.data(), picture, gfx::SCREEN_BYTES) != 0) {
      continue;
    }
    keptPlans.splice(keptPlans.begin(), keptPlans, kept);
    return keptPlans.front().plan;
  }
  KeptPlan made;
  made.crc = crc;
  made.picture.assign(picture, picture + gfx::SCREEN_BYTES);
  made.track = track;
  made.plan = MakeAutopilotPlan(picture, track);
  ForgetTraces();
  if (keptPlans.size() == KEPT_PLANS) {
    if (plan == &keptPlans.back().plan) plan = nullptr;
    keptPlans.pop_back();
  }
  keptPlans.push_front(std::move(made));
  return keptPlans.front().plan;
}

void PrepareAutopilot(RaceState& race) {
  plan = &PlanTrack(gfx::BackgroundBuffer, race.track);
  // Both cars wait for their first crossing, counted from the race start's
  // lap count: the plan is made after the first frame, in which a car that
  // starts on the line has already crossed it.
  ResetAutopilotCars(race.drivers);
}

void ResetAutopilotCars(ComputerDrivers& drivers) {
  for (int k = 1; k <= 2; ++k) drivers.autopilot[k] = AutopilotCar{};
}

void ForgetAutopilotPlan() { plan = nullptr; }

CarInput DecideInput(RaceState& race, int k, double topSpeed) {
  if (plan == nullptr) PrepareAutopilot(race);
  const Car& c = race.cars[k];
  CarInput keys;
  if (c.finished) {
    keys.brake = c.speed > 0;
    return keys;
  }
  AutopilotCar& p = race.drivers.autopilot[k];
  const uint32_t stageBefore = p.stage;
  Advance(c, p);
  if (p.backingAway == 0 && Stuck(c, p, stageBefore)) {
    p.backingAway = BACK_AWAY_FRAMES;
    p.framesWithoutProgress = 0;
  }
  TraceWay(c, p.stage, way);
  if (way.count < 2) {
    // Nowhere to go from here: creep on and hope for a way.
    keys.accelerate = c.speed < MIN_TARGET_SPEED;
    return keys;
  }
  const double turn = Steer(c, way, keys);
  if (p.backingAway > 0) {
    // Away from whatever holds it, the nose swinging round to the way.
    --p.backingAway;
    keys.reverse = true;
    p.bestLeft = UNREACHABLE;
    return keys;
  }
  // Slow in the rough with the way behind: back out towards it, the tail
  // swinging round to it (a car backs out of the rough twice as fast as it
  // drives), rather than a circle deeper in. The road is the place to turn.
  // Once begun it goes on until the way is well ahead, so it does not dither.
  const double off = std::fabs(turn);
  const bool inRough = OnRoughGround(c) || gfx::IsRoughGround(race.noseColour[k]);  // the car, or its nose
  p.backingOut =
      inRough && c.speed < BACK_OUT_SPEED && (off > BACK_OUT_FROM || (p.backingOut && off > BACK_OUT_UNTIL));
  if (p.backingOut) {
    keys.reverse = true;
    std::swap(keys.left, keys.right);
    p.bestLeft = UNREACHABLE;
    return keys;
  }
  const double speed = std::min(topSpeed, TargetSpeed(c, way));
  keys.accelerate = c.speed < speed;
  keys.brake = c.speed > speed + BRAKE_MARGIN;
  return keys;
}

}  // namespace zelk::race
