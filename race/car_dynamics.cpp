#include "race/car_dynamics.h"

#include <cmath>

#include "dev/keyboard.h"
#include "gfx/car_rasterizer.h"
#include "gfx/geometry.h"
#include "race/car.h"

namespace zelk::race {
namespace {

bool Held(uint16_t key) { return key < 128 && dev::KeyDown[key] == 1; }

// A finished car loses a little speed each frame until it stands.
void RollOut(Car& c) {
  if (c.finished && c.speed > FINISH_COAST_STEP) {
    c.speed -= FINISH_COAST_STEP;
    if (c.speed <= FINISH_COAST_STEP) c.speed = 0;
  }
}

void Steer(Car& c) {
  if (Held(c.keyLeft) && !c.finished) c.facing -= STEER_STEP;
  if (Held(c.keyRight) && !c.finished) c.facing += STEER_STEP;
  // Truncated toward zero, then the non-negative remainder modulo 360 (what
  // adding or taking away 360 until it fits comes to).
  double index = std::fmod(std::trunc(c.facing), 360.0);
  if (index < 0) index += 360.0;
  c.facingIndex = static_cast<int32_t>(index);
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

void Throttle(Car& c, double sign) {
  if (c.finished) return;
  if (Held(c.keyAccelerate)) {
    if (c.speed < SPEED_LIMIT) c.speed += ACCEL_STEP;
  } else if (Held(c.keyReverse)) {
    if (c.speed > REVERSE_LIMIT) c.speed -= REVERSE_STEP;
  } else {
    c.speed -= sign * ROLL_DRAG + c.speed * ROLL_DRAG_FACTOR;
    StopWhenSlow(c);
  }
}

void Brake(Car& c, double sign) {
  if (!Held(c.keyBrake)) return;
  c.speed -= sign * BRAKE_DRAG + c.speed * BRAKE_DRAG_FACTOR;
  StopWhenSlow(c);
}

void Move(Car& c) {
  const double angle = c.heading * gfx::DEG_TO_RAD;
  c.x += c.speed * std::cos(angle);
  c.y += gfx::VERTICAL_SCALE * c.speed * std::sin(angle);
  if (c.x < 0) c.x = 0;
  if (c.x > MAX_X) c.x = MAX_X;
  if (c.y < 0) c.y = 0;
  if (c.y > MAX_Y) c.y = MAX_Y;
}

}  // namespace

void MoveCar(int k) {
  Car& c = cars[k];
  RollOut(c);
  Steer(c);
  FollowFacing(c);
  // Taken once: a speed of exactly 0 counts as backwards.
  const double sign = c.speed > 0 ? 1.0 : -1.0;
  Throttle(c, sign);
  Brake(c, sign);
  if (gfx::IsOffRoad(k)) c.speed *= OFF_ROAD_FACTOR;
  Move(c);
}

}  // namespace zelk::race
