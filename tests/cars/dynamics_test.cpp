// MoveCar: the numbers of the steering, throttle, drag, brake, rough ground
// and screen edge, frame by frame.
#include <gtest/gtest.h>

#include <cstring>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/car_rasterizer.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/car_input.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

class DynamicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(dev::KeyDown, 0, sizeof dev::KeyDown);
    SetDefaultKeys();
    Car& c = race_.cars[1];
    c.x = 160;
    c.y = 100;
    c.speed = c.heading = c.facing = 0;
    c.facingIndex = 0;
    c.finished = false;
    race_.noseColour[1] = 0;  // road
  }
  void TearDown() override { std::memset(dev::KeyDown, 0, sizeof dev::KeyDown); }
  Car& car() { return race_.cars[1]; }
  void Hold(uint16_t key, bool down = true) { dev::KeyDown[key] = down ? 1 : 0; }
  // A frame as the race runs it: the car's keys read through its bindings.
  core::DrivingKeys& keys() { return core::gameSettings.keys[1]; }
  void Move() { MoveCar(race_, 1, ReadCarKeys(keys())); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Move();
  }
  RaceState race_;
};

TEST_F(DynamicsTest, AtRestWithNoKeyOrOnlyTheBrakeStaysAtRest) {
  Frames(10);
  EXPECT_EQ(car().speed, 0.0);
  Hold(keys().brake);
  Frames(10);
  EXPECT_EQ(car().speed, 0.0);
  EXPECT_EQ(car().x, 160.0);
  EXPECT_EQ(car().y, 100.0);
}

TEST_F(DynamicsTest, RollingDragAndBrakeFromFullSpeed) {
  car().speed = 2.5;
  Move();
  EXPECT_NEAR(car().speed, 2.491, 1e-12);
  car().speed = 2.5;
  Hold(keys().brake);
  Move();
  EXPECT_NEAR(car().speed, 2.462545, 1e-12);
}

TEST_F(DynamicsTest, SteeringStandingStillAndTheFirstFramesOfThrottle) {
  Hold(keys().right);
  Frames(5);
  EXPECT_EQ(car().facing, 10.0);
  EXPECT_EQ(car().heading, 0.0);
  Hold(keys().right, false);
  Hold(keys().accelerate);
  Move();  // still at speed 0 in the heading step
  EXPECT_EQ(car().heading, 0.0);
  EXPECT_NEAR(car().speed, 0.01, 1e-15);
  Move();  // follow step 1 + 1 / 0.01
  EXPECT_NEAR(car().heading, 101.0, 1e-9);
  Hold(keys().left);
  Frames(3);
  EXPECT_EQ(car().facing, 4.0);
}

TEST_F(DynamicsTest, BothTurnKeysCancelAndAccelerateBeatsReverse) {
  Hold(keys().left);
  Hold(keys().right);
  Hold(keys().accelerate);
  Hold(keys().reverse);
  Frames(50);
  EXPECT_EQ(car().facing, 0.0);
  EXPECT_NEAR(car().speed, 0.5, 1e-9);
}

TEST_F(DynamicsTest, ThrottleAndReverseLimits) {
  Hold(keys().accelerate);
  Frames(100);
  EXPECT_NEAR(car().speed, 1.0, 1e-9);
  Frames(1000);
  EXPECT_GE(car().speed, 2.49);
  EXPECT_LE(car().speed, 2.51);
  Hold(keys().accelerate, false);
  Hold(keys().reverse);
  Frames(1000);
  EXPECT_LE(car().speed, -0.99);
  EXPECT_GE(car().speed, -1.02);
}

TEST_F(DynamicsTest, RoughGroundSettlesTheSpeed) {
  race_.noseColour[1] = 100;
  Hold(keys().accelerate);
  Frames(400);
  EXPECT_NEAR(car().speed, 0.0093 / 0.07, 1e-6);  // about 0.133
  Hold(keys().accelerate, false);
  Hold(keys().reverse);
  Frames(400);
  EXPECT_NEAR(car().speed, -0.0186 / 0.07, 1e-6);  // about -0.266
}

TEST_F(DynamicsTest, TheHeadingLagsAHeldTurnAtSpeed) {
  car().speed = 2.5;
  Hold(keys().accelerate);
  Hold(keys().right);
  Frames(10);
  // Facing turns 2.0 a frame, the heading 1 + 1/2.5 = 1.4: the slide angle
  // grows by 0.6 a frame.
  EXPECT_EQ(car().facing, 20.0);
  EXPECT_NEAR(car().facing - car().heading, 6.0, 1e-6);
}

TEST_F(DynamicsTest, HeadingSettlesWithinOneFollowStepOfTheFacing) {
  // Below the facing by less than a step: it ends d - gap above it.
  car().speed = 1.0;  // d = 2.0
  car().facing = 10.0;
  car().heading = 9.5;
  Hold(keys().accelerate);
  Move();
  EXPECT_NEAR(car().heading, 11.5, 1e-12);
  Move();  // above by less than d: keeps its value
  EXPECT_NEAR(car().heading, 11.5, 1e-12);
}

TEST_F(DynamicsTest, ATinySpeedDoesNotSpinTheHeading) {
  car().facing = 90.0;
  car().speed = 1e-15;  // what +0.01 and -0.02 leave near zero
  Hold(keys().reverse);
  Move();
  EXPECT_EQ(car().heading, 0.0);
}

TEST_F(DynamicsTest, TheScreenEdgesHoldTheCarExactly) {
  Hold(keys().accelerate);
  car().x = 319.0;
  car().speed = 2.0;
  car().heading = car().facing = 10.0;
  Frames(30);
  EXPECT_EQ(car().x, 320.0);
  EXPECT_GT(car().y, 100.0);  // slides along the edge
  EXPECT_GT(car().speed, 2.0);
  car().x = 160;
  car().y = 199;
  car().heading = car().facing = 90.0;
  Frames(5);
  EXPECT_EQ(car().y, 200.0);
  car().heading = car().facing = 180.0;
  car().x = 1;
  Frames(5);
  EXPECT_EQ(car().x, 0.0);
  car().heading = car().facing = 270.0;
  car().y = 1;
  Frames(5);
  EXPECT_EQ(car().y, 0.0);
}

TEST_F(DynamicsTest, AFinishedCarRollsOutAndIgnoresAllButTheBrake) {
  car().finished = true;
  car().speed = 0.5;
  Hold(keys().accelerate);
  Hold(keys().left);
  double previous = car().speed;
  int frames = 0;
  while (car().speed > 0 && frames < 100) {
    Move();
    ++frames;
    if (car().speed > 0) {
      EXPECT_NEAR(previous - car().speed, 0.03, 1e-12);
    }
    previous = car().speed;
  }
  EXPECT_EQ(car().speed, 0.0);
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(car().facing, 0.0);
  // Reversing, or slower than the roll-out step: only the brake stops it.
  for (double speed : {-0.5, 0.03}) {
    car().speed = speed;
    Frames(20);
    EXPECT_EQ(car().speed, speed);
  }
  Hold(keys().brake);
  Frames(20);
  EXPECT_EQ(car().speed, 0.0);
}

TEST_F(DynamicsTest, FacingIndexIsTheWholeDegreeModulo360) {
  struct Case {
    double facing;
    int index;
  };
  const Case cases[] = {{-2.0, 358},  {362.0, 2},  {720.0, 0},     {-360.0, 0},  {-0.5, 0},
                        {359.9, 359}, {-1.5, 359}, {1e7 + 1, 281}, {-721.0, 359}};
  for (const Case& c : cases) {
    car().facing = c.facing;
    Move();
    EXPECT_EQ(car().facingIndex, c.index) << "facing " << c.facing;
  }
  // A long held turn: facing and heading grow without limit, the index not.
  car().facing = car().heading = 0;
  car().speed = 1.0;
  Hold(keys().accelerate);
  Hold(keys().right);
  for (int i = 0; i < 500; ++i) {
    Move();
    ASSERT_GE(car().facingIndex, 0);
    ASSERT_LE(car().facingIndex, 359);
  }
  EXPECT_EQ(car().facing, 1000.0);
  EXPECT_GT(car().heading, 720.0);
  EXPECT_EQ(car().facingIndex, 280);
}

}  // namespace
}  // namespace zelk::race
