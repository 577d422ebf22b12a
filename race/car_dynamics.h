// One frame of a car's motion: steering, the heading that lags the body,
// throttle, reverse, drag, brake, rough ground, the move and the screen edge.
#pragma once

#include <cstdint>

#include "platform/pc/hardware.h"
#include "race/car_input.h"

namespace zelk::race {

constexpr double STEER_STEP = 2.0;
constexpr double ACCEL_STEP = 0.01;
constexpr double SPEED_LIMIT = 2.5;
constexpr double REVERSE_STEP = 0.02;
constexpr double REVERSE_LIMIT = -1.0;
constexpr double ROLL_DRAG = 0.0015;
constexpr double ROLL_DRAG_FACTOR = 0.003;
constexpr double BRAKE_DRAG = 0.016;
constexpr double BRAKE_DRAG_FACTOR = 0.005;
constexpr double STOP_SPEED = 0.1;
constexpr double FINISH_COAST_STEP = 0.03;
constexpr double OFF_ROAD_FACTOR = 0.93;
// A car stays on the screen: 0 <= x <= 320 and 0 <= y <= 200.
constexpr double MAX_X = platform::SCREEN_WIDTH;
constexpr double MAX_Y = platform::SCREEN_HEIGHT;
// Below this the speed counts as standing still for the heading, whose
// follow step 1 + 1/|speed| would otherwise be enormous.
constexpr double FOLLOW_MIN_SPEED = 1e-9;

struct RaceState;

// Advances car k (1 or 2) of the race by one frame, its driver's controls as
// `input`.
void MoveCar(RaceState& race, int k, const CarInput& input);
// The rotation index 0..359 a car facing `facing` degrees is drawn with.
int32_t FacingIndex(double facing);

}  // namespace zelk::race
