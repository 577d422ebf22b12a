#include "race/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>

#include "core/pictures.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/geometry.h"
#include "math/trig.h"
#include "platform/faces/host.h"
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

// A plan being made aside (PlanTrackAhead), with its own copy of the track.
struct PlanInMaking {
  KeptPlan made;
  std::future<void> done;
};
std::unique_ptr<PlanInMaking> making;

// The trace below takes at most this many steps, each adding one point.
constexpr int TRACE_STEPS = 1000;
constexpr int WAY_POINTS = TRACE_STEPS + 1;
// Distances past the last point that no search along the way goes beyond
// (the points IndexFiveOn reads from its last start).
constexpr int WAY_ENDS = 5;

// The way ahead, traced anew every frame into the same room: nothing is
// allocated while a race runs. Each point is in units of travel (screen x,
// screen y / 0.75) with its distance along the way, each in a row of its
// own, so that a search along the way reads one row.
struct Way {
  double x[WAY_POINTS];
  double y[WAY_POINTS];
  double along[WAY_POINTS + WAY_ENDS];
  int count = 0;
  double targetAt = -1;  // how far along the way the current target is reached

  double End() const { return along[count - 1]; }
};

Way way;

const AutopilotTarget& TargetAt(size_t stage) { return plan->targets[stage % plan->targets.size()]; }

RoadPoint Pixel(double x, double y) {
  return {std::clamp(static_cast<int>(std::lround(x)), 0, gfx::SCREEN_WIDTH - 1),
          std::clamp(static_cast<int>(std::lround(y)), 0, gfx::SCREEN_HEIGHT - 1)};
}

// Whether car c, at pixel `at`, has reached target t.
bool Reached(const Car& c, RoadPoint at, const AutopilotCar& p, const AutopilotTarget& t) {
  switch (t.kind) {
    case TargetKind::FinishLine:
      return c.lapCount != p.lapCount;
    case TargetKind::Checkpoint:
      return c.checkpointPassed[t.checkpoint];
    case TargetKind::Waypoint:
      return t.field.At(at.x, at.y) < 4.0f;
  }
  return false;
}

// Moves the car's stage on past every target it has reached.
void Advance(const Car& c, RoadPoint at, AutopilotCar& p) {
  for (size_t n = 0; n < plan->targets.size(); ++n) {
    const AutopilotTarget& t = TargetAt(p.stage);
    if (!Reached(c, at, p, t)) break;
    if (t.kind == TargetKind::FinishLine) p.lapCount = c.lapCount;
    ++p.stage;
  }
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

// A trace as it goes: where it has got to, the points it has laid and the
// steps it has taken.
struct Tracer {
  Way& w;
  int8_t* steps;
  RoadPoint p;
  size_t stage;
  const DistanceField* field;
  int points = 1;  // the car's own point first
  int taken = 0;
  int switches = 0;
  double along = 0;
  double targetAt = -1;

  bool Going() const { return taken < TRACE_STEPS && along < LOOK_AHEAD; }

  // Takes `step` (p is already moved by it); false once the trace ends at
  // it: a pixel that cannot reach the target, or the last target reached.
  bool Take(int step) {
    steps[taken++] = static_cast<int8_t>(step);
    if (step >= 0) {
      Lay(step);
      return true;
    }
    if (step == TRACE_CUT_OFF) return false;
    // The field is looked up only when the target changes.
    if (targetAt < 0) targetAt = along;
    if (++switches > MAX_TARGETS_AHEAD) return false;
    field = &TargetAt(++stage).field;
    return true;
  }
  void Lay(int step) {
    along += STEP_LENGTH[step];
    w.x[points] = static_cast<double>(p.x);
    w.y[points] = ROW_UNITS[p.y];
    w.along[points] = along;
    ++points;
  }

  // Most of a trace is runs of steps to a neighbour, taken below with the
  // trace's state in registers: as each step is kept as a byte, and a byte
  // may be any object's, the compiler would otherwise read the state back
  // from memory at every step. Each run stops before a step that is not
  // to a neighbour, or once the way is long enough, and says how many it
  // took.

  // The last trace's steps from[0], from[1]... (`limit` of them at most).
  int TakeKeptRun(const int8_t* from, int limit) {
    int x = p.x;
    int y = p.y;
    int n = points;
    double a = along;
    double* const xs = w.x;
    double* const ys = w.y;
    double* const as = w.along;
    int i = 0;
    for (; i < limit && a < LOOK_AHEAD; ++i) {
      const int step = from[i];
      if (step < 0) break;
      x += STEP_X[step];
      y += STEP_Y[step];
      a += STEP_LENGTH[step];
      xs[n] = static_cast<double>(x);
      ys[n] = ROW_UNITS[y];
      as[n] = a;
      ++n;
    }
    std::memcpy(steps + taken, from, static_cast<size_t>(i));
    Ran(i, x, y, n, a);
    return i;
  }
  // Down the field.
  int TakeFieldRun(int limit) {
    RoadPoint q = p;
    int n = points;
    double a = along;
    double* const xs = w.x;
    double* const ys = w.y;
    double* const as = w.along;
    int8_t* const out = steps + taken;
    const DistanceField& f = *field;
    int i = 0;
    for (; i < limit && a < LOOK_AHEAD; ++i) {
      RoadPoint next = q;
      const int step = f.DescendStep(next);
      if (step < 0) break;
      q = next;
      out[i] = static_cast<int8_t>(step);
      a += STEP_LENGTH[step];
      xs[n] = static_cast<double>(q.x);
      ys[n] = ROW_UNITS[q.y];
      as[n] = a;
      ++n;
    }
    Ran(i, q.x, q.y, n, a);
    return i;
  }
  void Ran(int run, int x, int y, int n, double a) {
    taken += run;
    p = {x, y};
    points = n;
    along = a;
  }
};

// Where each of the first steps of a trace was taken from, the pixel and
// the stage, worked out again from its start and its steps (the next trace
// looks for its own among them).
void KeepFirstPixels(TraceSteps& now, RoadPoint at, size_t stage) {
  const int first = std::min(now.count, MEMO_WINDOW);
  for (int n = 0; n < first; ++n) {
    now.pixel[n] = at.y * gfx::SCREEN_WIDTH + at.x;
    now.stage[n] = stage;
    const int step = now.steps[n];
    if (step >= 0) {
      at.x += STEP_X[step];
      at.y += STEP_Y[step];
    } else {
      ++stage;  // a target reached (the trace ends at any other)
    }
  }
}

// The way ahead down the fields of the current target and the next ones,
// from the car's pixel `at`.
void TraceWay(const Car& c, RoadPoint at, size_t stage, Way& w) {
  TraceMemo& memo = MemoFor(c);
  const TraceSteps& last = memo.traces[memo.last];
  TraceSteps& now = memo.traces[memo.last ^ 1];
  w.x[0] = c.x;
  w.y[0] = c.y / gfx::VERTICAL_SCALE;
  w.along[0] = 0;
  Tracer t{w, now.steps, at, stage, &TargetAt(stage).field};
  // Down the field until a step is taken from a pixel the last trace took
  // one of its first steps from, towards the same stage.
  int kept = -1;  // the next step of the last trace to take, once on it
  bool going = true;
  while (going && t.taken < MEMO_WINDOW && t.Going()) {
    kept = KeptStepsFrom(last, t.p.y * gfx::SCREEN_WIDTH + t.p.x, t.stage);
    if (kept >= 0) break;
    going = t.Take(t.field->DescendStep(t.p));
  }
  // On the last trace's steps from there, while they last: most of a trace.
  if (kept >= 0) {
    while (going && kept < last.count && t.Going()) {
      kept += t.TakeKeptRun(last.steps + kept, std::min(last.count - kept, TRACE_STEPS - t.taken));
      if (kept < last.count && t.Going()) going = t.Take(last.steps[kept++]);
    }
  }
  // Down the field again where they end.
  while (going && t.Going()) {
    t.TakeFieldRun(TRACE_STEPS - t.taken);
    if (t.Going()) going = t.Take(t.field->DescendStep(t.p));
  }
  w.count = t.points;
  w.targetAt = t.targetAt;
  for (int i = 0; i < WAY_ENDS; ++i) w.along[t.points + i] = HUGE_VAL;
  now.count = t.taken;
  KeepFirstPixels(now, at, stage);
  memo.last ^= 1;
}

// The first point at least `along` down the way (the last one if none is),
// searched on from `from`: the points lie in order of distance.
int IndexAt(const Way& w, double along, int from = 0) {
  int i = from;
  while (i < w.count - 1 && w.along[i] < along) ++i;
  return i;
}

// The same for a point five units on from the last one found: `from` is
// the first at least `along` - 5 down and the way reaches `along`. Each
// point lies a unit or more past the one before and under two units on,
// so the point sought is one of from + 2 .. from + 5: three comparisons,
// made at once, with no branch to guess wrong.
int IndexFiveOn(const Way& w, double along, int from) {
  const double* a = w.along + from;
  return from + 2 + (a[2] < along) + (a[3] < along) + (a[4] < along);
}

double Wrap180(double degrees) {
  // Within a turn the remainder is the angle itself.
  double d = std::fabs(degrees) < 360.0 ? degrees : std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// The direction in degrees of the way from its point i to its point j.
double DirectionDeg(const Way& w, int i, int j) {
  return math::Atan2(w.y[j] - w.y[i], w.x[j] - w.x[i]) * RAD_TO_DEG;
}

// True when (x, y) is under half a unit long: the sum of the squares tells
// but within a hair of the border, where the correctly rounded length does.
bool UnderHalfAUnit(double x, double y) {
  const double squares = x * x + y * y;
  if (squares < 0.25 * (1.0 - 1e-9)) return true;
  return !(squares > 0.25 * (1.0 + 1e-9)) && math::Hypot(x, y) < 0.5;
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

// The bends looked at lie at s = BEND_FROM, BEND_FROM + BEND_STEP... up to
// the way's end; a way is at most LOOK_AHEAD and a step long.
constexpr int BENDS = static_cast<int>((LOOK_AHEAD + 2.0 - BEND_FROM) / BEND_STEP) + 1;

// The bound of TargetSpeed below, written out: a bend `over` degrees past
// the slack at s leaves a target with `need` to spare when
// (s^2 + 3 over s) (1 - 1e-9) >= need over (s + 2 over).
bool LeavesTarget(double s, double over, double need) {
  return (s * s + 3.0 * over * s) * (1.0 - 1e-9) >= need * over * (s + 2.0 * over);
}

// For each bend looked at, the tangent of a bend there that surely leaves
// the target: a bend with |cross| <= tangent * dot takes neither the angle
// nor the bound. The bound's left side less its right is a parabola in
// `over` open downwards and positive at 0, and it falls as `need` grows, so
// it holds from 0 up to its root for the greatest need the target allows,
// here with a margin: the root taken with the right side a trillionth
// larger (far beyond either side's rounding), then less a tenth of a
// degree (the angle's polynomial is within 0.012 degrees). Never below the
// slack's own tangent, and kept under 89 degrees. A table for each of a
// few targets: the one for the lowest at or above the target found so far
// is used, the bends growing gentler as it falls.
constexpr double GENTLE_TARGETS[] = {SPEED_LIMIT, 2.2, 1.9, 1.6, 1.3, 1.0, 0.8};
constexpr int GENTLE_LEVELS = sizeof GENTLE_TARGETS / sizeof GENTLE_TARGETS[0];
struct GentleBends {
  double tangent[GENTLE_LEVELS][BENDS];
  GentleBends() {
    for (int level = 0; level < GENTLE_LEVELS; ++level) {
      for (int j = 0; j < BENDS; ++j) {
        const double s = BEND_FROM + BEND_STEP * j;
        const double need = (GENTLE_TARGETS[level] - BRAKE_PER_UNIT * s) * (1.0 + 1e-12);
        // -2 need over^2 + (3 s (1 - 1e-9) - need s) over + s^2 (1 - 1e-9) = 0
        const double b = 3.0 * s * (1.0 - 1e-9) - need * s;
        const double c = s * s * (1.0 - 1e-9);
        const double root = need > 0 ? (b + std::sqrt(b * b + 8.0 * need * c)) / (4.0 * need) : 180.0;
        const double degrees = std::min(89.0, BEND_SLACK + root - 0.1);
        tangent[level][j] =
            degrees <= BEND_SLACK
                ? TAN_BEND_SLACK
                : std::max(TAN_BEND_SLACK, math::Tan(degrees * gfx::DEG_TO_RAD) * (1.0 - 1e-9));
      }
    }
  }
  // The table for a target: that of the lowest level at or above it.
  const double* For(double target) const {
    int level = 0;
    while (level + 1 < GENTLE_LEVELS && GENTLE_TARGETS[level + 1] >= target) ++level;
    return tangent[level];
  }
};
const GentleBends GENTLE;

// The speed to drive at now, so that every bend ahead can still be taken
// after braking for it. Both ends of the span move forward with s, five
// units a bend, so the points are found from where they were.
double TargetSpeed(const Car& c, const Way& w) {
  double target = SPEED_LIMIT;
  const double end = w.End();
  if (BEND_FROM + TANGENT_SPAN > end) return std::max(target, MIN_TARGET_SPEED);
  static_assert(BEND_STEP == 5.0 && BEND_FROM - TANGENT_SPAN == 2.0, "IndexFiveOn finds the ends");
  int behind = 0;  // the first point at least 2 down is point 2, the search's first
  int ahead = IndexAt(w, BEND_FROM + TANGENT_SPAN);
  // The bend is the angle between the way there and the car's heading,
  // from the two directions' cross and dot products.
  const double angle = c.heading * gfx::DEG_TO_RAD;
  const double hx = math::Cos(angle);
  const double hy = math::Sin(angle);
  const double* gentle = GENTLE.For(target);
  int j = 0;
  for (double s = BEND_FROM; s + TANGENT_SPAN <= end; s += BEND_STEP, ++j) {
    // What a bend this far on must leave for the cornering speed to lower
    // the target. A bend's speed is never below nothing, so once the braking
    // distance alone reaches the target no bend further on can lower it.
    const double need = target - BRAKE_PER_UNIT * s;
    if (need <= 0) break;
    behind = IndexFiveOn(w, s - TANGENT_SPAN, behind);
    if (j > 0) ahead = IndexFiveOn(w, s + TANGENT_SPAN, ahead);
    const double dx = w.x[ahead] - w.x[behind];
    const double dy = w.y[ahead] - w.y[behind];
    const double cross = hx * dy - hy * dx;
    const double dot = hx * dx + hy * dy;
    // Within the slack the bend is driven flat out; a gentle one (most of
    // them) leaves the target too.
    if (dot > 0 && std::fabs(cross) <= (j < BENDS ? gentle[j] : TAN_BEND_SLACK) * dot) continue;
    const double over = AngleBetween(cross, dot) - BEND_SLACK;
    // A bend whose cornering speed is surely at least `need` leaves the
    // target as it is: the speed, at turning rate x = over / s, is above
    // (1 + 3x) / (x (1 + 2x)) (as the root of 1 + 4x is above (1 + 4x) /
    // (1 + 2x)), which is compared multiplied out, with a margin far wider
    // than the roundings of either side. Only the bends that may lower it
    // take a root and a division.
    if (over <= 0 || LeavesTarget(s, over, need)) continue;
    target = std::min(target, CorneringSpeed(over / s) + BRAKE_PER_UNIT * s);
    gentle = GENTLE.For(target);
  }
  return std::max(target, MIN_TARGET_SPEED);
}

// Watches the cost left to the current target; true once the car has got
// no nearer for STUCK_FRAMES.
bool Stuck(RoadPoint at, AutopilotCar& p, uint32_t stageBefore) {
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
  const int target = IndexAt(w, aim);
  if (UnderHalfAUnit(w.x[target] - w.x[0], w.y[target] - w.y[0])) return 0;
  const double wanted = c.heading + Wrap180(DirectionDeg(w, 0, target) - c.heading);
  keys.right = c.facing < wanted - STEER_DEADBAND;
  keys.left = c.facing > wanted + STEER_DEADBAND;
  return wanted - c.facing;
}

// The car's reference point on rough ground, as the track picture shows it.
bool OnRoughGround(RoadPoint at) {
  return gfx::IsRoughGround(gfx::BackgroundBuffer[at.y * gfx::SCREEN_WIDTH + at.x]);
}

}  // namespace

namespace {

bool SameTrack(const KeptPlan& kept, uint32_t crc, const uint8_t* picture, const TrackData& track) {
  return kept.crc == crc && kept.track == track && std::memcmp(kept.picture.data(), picture, gfx::SCREEN_BYTES) == 0;
}

KeptPlan* FindKept(uint32_t crc, const uint8_t* picture, const TrackData& track) {
  for (auto kept = keptPlans.begin(); kept != keptPlans.end(); ++kept) {
    if (!SameTrack(*kept, crc, picture, track)) continue;
    keptPlans.splice(keptPlans.begin(), keptPlans, kept);
    return &keptPlans.front();
  }
  return nullptr;
}

KeptPlan TrackToPlan(uint32_t crc, const uint8_t* picture, const TrackData& track) {
  KeptPlan made;
  made.crc = crc;
  made.picture.assign(picture, picture + gfx::SCREEN_BYTES);
  made.track = track;
  return made;
}

const AutopilotPlan& Keep(KeptPlan made) {
  ForgetTraces();
  if (keptPlans.size() == KEPT_PLANS) {
    if (plan == &keptPlans.back().plan) plan = nullptr;
    keptPlans.pop_back();
  }
  keptPlans.push_front(std::move(made));
  return keptPlans.front().plan;
}

// The plan made aside, waited for (if it is still being made) and kept.
const AutopilotPlan& KeepMade() {
  making->done.get();
  std::unique_ptr<PlanInMaking> made = std::move(making);
  return Keep(std::move(made->made));
}

}  // namespace

const AutopilotPlan& PlanTrack(const uint8_t* picture, const TrackData& track) {
  const uint32_t crc = core::TrackCrc(picture, gfx::SCREEN_BYTES);
  if (KeptPlan* kept = FindKept(crc, picture, track)) return kept->plan;
  if (making && SameTrack(making->made, crc, picture, track)) return KeepMade();
  KeptPlan made = TrackToPlan(crc, picture, track);
  made.plan = MakeAutopilotPlan(picture, track);
  return Keep(std::move(made));
}

void PlanTrackAhead(const uint8_t* picture, const TrackData& track) {
  const uint32_t crc = core::TrackCrc(picture, gfx::SCREEN_BYTES);
  if (FindKept(crc, picture, track)) return;
  if (making) {
    if (SameTrack(making->made, crc, picture, track)) return;
    KeepMade();
  }
  making = std::make_unique<PlanInMaking>();
  making->made = TrackToPlan(crc, picture, track);
  KeptPlan* made = &making->made;  // stays where it is until the work is done
  making->done = platform::TheHost().StartAside(
      [made] { made->plan = MakeAutopilotPlan(made->picture.data(), made->track); });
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
  const RoadPoint at = Pixel(c.x, c.y);
  const uint32_t stageBefore = p.stage;
  Advance(c, at, p);
  if (p.backingAway == 0 && Stuck(at, p, stageBefore)) {
    p.backingAway = BACK_AWAY_FRAMES;
    p.framesWithoutProgress = 0;
  }
  TraceWay(c, at, p.stage, way);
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
  const bool inRough = OnRoughGround(at) || gfx::IsRoughGround(race.noseColour[k]);  // the car, or its nose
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
