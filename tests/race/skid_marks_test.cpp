#include "race/skid_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gfx/buffers.h"
#include "race/car.h"

namespace zelk {
namespace {

class SkidMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.assign(gfx::TRACK_FILE_SIZE, 0);
    gfx::BackgroundBuffer = buffer_.data();
  }
  void TearDown() override { gfx::BackgroundBuffer = nullptr; }

  // Car 1 at (x, y), pointing along `facing` while it travels along `heading`.
  void PlaceCar(double x, double y, double facing, double heading) {
    race::Car& car = car_;
    car.x = x;
    car.y = y;
    car.facing = facing;
    car.heading = heading;
  }
  uint8_t& Pixel(int x, int y) { return buffer_[y * 320 + x]; }

  std::vector<uint8_t> buffer_;
  race::Car car_;
};

TEST(SkidShadeTest, SlideAngleToShade) {
  struct Case {
    double slide;
    int shade;
  };
  const Case cases[] = {
      {0.0, 192},
      {7.5, 192},  // Round(2.5) is 2: still no mark
      {7.6, 193},
      {9.0, 193},
      {10.5, 194},  // Round(3.5) is 4
      {-10.5, 194},
      {13.4, 194},
      {13.6, 195},
      {16.5, 196},
      {19.5, 196},
      {21.0, 197},
      {22.5, 198},
      {22.4, 197},
      {200.0, 198},
      {-5000.0, 198},
      {std::numeric_limits<double>::infinity(), 198},
      {std::numeric_limits<double>::quiet_NaN(), 192},
  };
  for (const Case& c : cases) EXPECT_EQ(race::SkidShade(c.slide), c.shade) << "slide " << c.slide;
}

TEST_F(SkidMarksTest, MarksLieTwoPixelsEitherSideAcrossTheFacing) {
  for (int y = 90; y < 110; ++y) {
    for (int x = 90; x < 110; ++x) Pixel(x, y) = 192;
  }
  // Pointing right: the wheels are above and below the reference point.
  PlaceCar(100.0, 100.0, 0.0, -30.0);
  race::LaySkidMarks(car_);
  EXPECT_EQ(Pixel(100, 98), 198);
  EXPECT_EQ(Pixel(100, 102), 198);
  // Pointing down (90 degrees): left and right of it, not scaled by 0.75.
  PlaceCar(100.4, 100.4, 90.0, 80.0);
  race::LaySkidMarks(car_);
  EXPECT_EQ(Pixel(102, 100), 193);
  EXPECT_EQ(Pixel(98, 100), 193);
  int marked = 0;
  for (uint8_t p : buffer_) marked += p > 192;
  EXPECT_EQ(marked, 4);
}

TEST_F(SkidMarksTest, AMarkOnlyRaisesMarkableShades) {
  struct Case {
    uint8_t before;
    uint8_t after;  // under a mark of shade 194
  };
  const Case cases[] = {{192, 194}, {193, 194}, {194, 194}, {195, 195}, {198, 198}, {239, 239},
                        {240, 240}, {250, 250}, {191, 191}, {100, 100}, {0, 0}};
  for (const Case& c : cases) {
    Pixel(50, 48) = c.before;
    Pixel(50, 52) = c.before;
    PlaceCar(50.0, 50.0, 0.0, 10.5);
    race::LaySkidMarks(car_);
    EXPECT_EQ(Pixel(50, 48), c.after) << "pixel " << int(c.before);
    EXPECT_EQ(Pixel(50, 52), c.after) << "pixel " << int(c.before);
  }
}

TEST_F(SkidMarksTest, MarksDeepenAndNeverLighten) {
  Pixel(60, 58) = 192;
  const double slides[] = {10.5, 22.5, 3.0, 13.6, 0.0, 30.0};
  const int expected[] = {194, 198, 198, 198, 198, 198};
  for (int i = 0; i < 6; ++i) {
    PlaceCar(60.0, 60.0, 0.0, slides[i]);
    race::LaySkidMarks(car_);
    EXPECT_EQ(Pixel(60, 58), expected[i]) << "pass " << i;
  }
}

TEST_F(SkidMarksTest, DrivingStraightPaintsNothing) {
  std::fill(buffer_.begin(), buffer_.begin() + 64000, 192);
  for (double speedAngle : {0.0, 45.0, 720.0, -33.0}) {
    PlaceCar(150.0, 120.0, speedAngle, speedAngle);
    race::LaySkidMarks(car_);
  }
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(buffer_[i], 192) << "offset " << i;
}

TEST_F(SkidMarksTest, PointsOffThePictureTouchNothing) {
  // Every pixel takes marks, and so would every byte behind the pixels if
  // a mark point off the picture were let through.
  std::fill(buffer_.begin(), buffer_.end(), 192);
  const std::vector<uint8_t> before = buffer_;
  const double edges[][2] = {{0, 0}, {320, 0}, {0, 200}, {320, 200}, {160, 200}, {320, 100}};
  for (const auto& edge : edges) {
    for (int facing = 0; facing < 360; facing += 5) {
      PlaceCar(edge[0], edge[1], facing, facing + 40.0);
      race::LaySkidMarks(car_);
    }
  }
  for (int i = 64000; i < gfx::TRACK_FILE_SIZE; ++i) ASSERT_EQ(buffer_[i], before[i]) << "offset " << i;
  // Whatever changed lies within reach of the wheels of a car at an edge:
  // nothing ran on into the far side of the picture.
  for (int i = 0; i < 64000; ++i) {
    if (buffer_[i] == before[i]) continue;
    const int x = i % 320;
    const int y = i / 320;
    double nearest = 1e9;
    for (const auto& edge : edges) nearest = std::min(nearest, std::hypot(x - edge[0], y - edge[1]));
    EXPECT_LE(nearest, 2.75) << "pixel (" << x << ", " << y << ")";
  }
}

}  // namespace
}  // namespace zelk
