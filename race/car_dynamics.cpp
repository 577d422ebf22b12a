#include "race/car_dynamics.h"

#include <cmath>

#include "gfx/car_rasterizer.h"
#include "gfx/geometry.h"
#include "math/trig.h"
#include "race/car.h"
#include "race/car_input.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

// A finished car loses a little speed each frame until it stands.
void RollOut(Car& c) {
  if (c.finished && c.speed > FINISH_COAST_STEP) {
    c.speed -= FINISH_COAST_STEP;
    if (c.speed <= FINISH_COAST_STEP) c.speed = 0;
  }
}

void Steer(Car& c, const CarInput& in) {
  if (in.left && !c.finished) c.facing -= STEER_STEP;
  if (in.right && !c.finished) c.facing += STEER_STEP;
  c.facingIndex = FacingIndex(c.facing);
}

// The direction of travel follows the body, the faster the car the slower.
void FollowFacing(Car& c) {
  if (std::fabs(c.speed) < FOLLOW_MIN_SPEED) return;
  const double step = 1.0 + 1.0 / std::fabs(c.speed);
  if (c.facing < c.heading) c.heading -= step;
  if (c.facing > c.heading) c.heading += step;
}

void StopWhenSlow(Car& c) {
  if (std::fabs(c.speed) < STOP_SPEED) c.speed = 0;
}

void Throttle(Car& c, const CarInput& in, double sign) {
  if (c.finished) return;
  if (in.accelerate) {
    if (c.speed < SPEED_LIMIT) c.speed += ACCEL_STEP;
  } else if (in.reverse) {
    if (c.speed > REVERSE_LIMIT) c.speed -= REVERSE_STEP;
  } else {
    c.speed -= sign * ROLL_DRAG + c.speed * ROLL_DRAG_FACTOR;
    StopWhenSlow(c);
  }
}

void Brake(Car& c, const CarInput& in, double sign) {
  if (!in.brake) return;
  c.speed -= sign * BRAKE_DRAG + c.speed * BRAKE_DRAG_FACTOR;
  StopWhenSlow(c);
}

void Move(Car& c) {
  const double angle = c.heading * gfx::DEG_TO_RAD;
  c.x += c.speed * math::Cos(angle);
  c.y += gfx::VERTICAL_SCALE * c.speed * math::Sin(angle);
  if (c.x < 0) c.x = 0;
  if (c.x > MAX_X) c.x = MAX_X;
  if (c.y < 0) c.y = 0;
  if (c.y > MAX_Y) c.y = MAX_Y;
}

}  // namespace

int32_t FacingIndex(double facing) {
  // Truncated toward zero, then the non-negative remainder modulo 360 (what
  // adding or taking away 360 until it fits comes to).
  double index = std::fmod(std::trunc(facing), 360.0);
  if (index < 0) index += 360.0;
  return static_cast<int32_t>(index);
}

void MoveCar(RaceState& race, int k, const CarInput& input) {
  Car& c = race.cars[k];
  RollOut(c);
  Steer(c, input);
  FollowFacing(c);
  // Taken once: a speed of exactly 0 counts as backwards.
  const double sign = c.speed > 0 ? 1.0 : -1.0;
  Throttle(c, input, sign);
  Brake(c, input, sign);
  // The ground under the nose, as the car's last draw found it.
  if (gfx::IsRoughGround(race.noseColour[k])) c.speed *= OFF_ROAD_FACTOR;
  Move(c);
}

}  // namespace zelk::race
