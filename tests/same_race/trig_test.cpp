// The game's own trig where the C library's answers are exact by rule:
// zeros, signs, the axes, infinities and NaNs, and what a race leans on
// (a turn's sine and cosine at whole degrees). tools/trig_check proves
// the rounding of everything else against MPFR.
#include "math/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "gfx/geometry.h"

namespace {

using namespace zelk::math;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Bits alike, the sign of zero too.
#define EXPECT_SAME(a, b)                                           \
  EXPECT_EQ(std::signbit(a), std::signbit(b)) << (a) << " " << (b); \
  EXPECT_EQ(a, b)

TEST(GameTrig, SinAndCosKeepTheRulesOfZeroAndInfinity) {
  EXPECT_SAME(Sin(0.0), 0.0);
  EXPECT_SAME(Sin(-0.0), -0.0);
  EXPECT_SAME(Cos(-0.0), 1.0);
  EXPECT_TRUE(std::isnan(Sin(INF)));
  EXPECT_TRUE(std::isnan(Cos(-INF)));
  EXPECT_TRUE(std::isnan(Sin(NaN)));
  EXPECT_SAME(Tan(-0.0), -0.0);
  // Tiny angles: sin x is x, cos x is 1.
  EXPECT_SAME(Sin(0x1p-40), 0x1p-40);
  EXPECT_SAME(Sin(-0x1p-1000), -0x1p-1000);
  EXPECT_SAME(Cos(0x1p-30), 1.0);
}

TEST(GameTrig, SinAndCosAreOddAndEvenAndTurnWithTheQuarters) {
  for (double x : {0.1, 0.7853981633974483, 1.0, 2.5, 3.14159, 4.0, 5.5, 100.0, 12345.678}) {
    EXPECT_SAME(Sin(-x), -Sin(x));
    EXPECT_SAME(Cos(-x), Cos(x));
  }
  // Whole degrees as the race makes them: the compass points and a few
  // values that every double library agrees on.
  const double d = zelk::gfx::DEG_TO_RAD;
  EXPECT_EQ(Sin(90 * d), 1.0);
  EXPECT_EQ(Cos(180 * d), -1.0);
  EXPECT_EQ(Sin(270 * d), -1.0);
  EXPECT_EQ(Cos(360 * d), 1.0);
  EXPECT_EQ(Sin(30 * d), 0x1.fffffffffffffp-2);  // the nearest double to sin of 30 * d, just under 1/2
  EXPECT_NEAR(Cos(60 * d), 0.5, 1e-15);
}

TEST(GameTrig, HugeAnglesStillGiveAnAnswerInRange) {
  for (double x : {1e7, -3e9, 1e300, -1.7e308}) {
    const double s = Sin(x), c = Cos(x);
    EXPECT_LE(std::fabs(s), 1.0) << x;
    EXPECT_LE(std::fabs(c), 1.0) << x;
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-9) << x;
  }
}

TEST(GameTrig, Atan2KeepsTheRulesOfTheAxesAndInfinities) {
  const double pi = 3.141592653589793, half = 1.5707963267948966, quarter = 0.7853981633974483;
  struct Case {
    double y, x, angle;
  };
  const Case cases[] = {
      {0.0, 1.0, 0.0},
      {-0.0, 1.0, -0.0},
      {0.0, -1.0, pi},
      {-0.0, -1.0, -pi},
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {0.0, -0.0, pi},
      {-0.0, -0.0, -pi},
      {1.0, 0.0, half},
      {-1.0, -0.0, -half},
      {INF, 5.0, half},
      {-INF, -5.0, -half},
      {INF, INF, quarter},
      {INF, -INF, 3 * quarter},
      {-INF, INF, -quarter},
      {2.0, INF, 0.0},
      {2.0, -INF, pi},
      {-2.0, -INF, -pi},
      {1.0, 1.0, quarter},
      {-3.0, -3.0, -3 * quarter},
      {1e-310, 1e300, 1e-310 / 1e300},
      {1e300, 1e-300, half},
      // A tiny side beside a huge one: the angle below the smallest normal
      // double (rounded once), or just above it.
      {-0x1.74d707b13cbd4p-540, 0x1.1c10e7fb754cep+507, -0x0.000000a80061p-1022},
      {0x1.74a549ca40d1ep-424, 0x1.606dae25065p+558, 0x1.0eaf80ad1ccfp-982},
  };
  for (const Case& c : cases) {
    EXPECT_SAME(Atan2(c.y, c.x), c.angle);
  }
  EXPECT_TRUE(std::isnan(Atan2(NaN, 1.0)));
  EXPECT_TRUE(std::isnan(Atan2(1.0, NaN)));
}

TEST(GameTrig, HypotKeepsTheRulesAndTheExactLengths) {
  EXPECT_EQ(Hypot(3.0, 4.0), 5.0);
  EXPECT_EQ(Hypot(-5.0, 12.0), 13.0);
  EXPECT_EQ(Hypot(0.0, -7.5), 7.5);
  EXPECT_EQ(Hypot(3e300, 4e300), 5e300);
  EXPECT_EQ(Hypot(3e-300, 4e-300), 5e-300);
  EXPECT_EQ(Hypot(INF, NaN), INF);
  EXPECT_EQ(Hypot(NaN, -INF), INF);
  EXPECT_TRUE(std::isnan(Hypot(NaN, 1.0)));
}

// Lengths that are exactly halfway between two doubles (whole sides a and b
// whose length c = m^2 + n^2 is odd and of 54 bits) go to the even one, and
// lengths beside a power of two, where the gaps between doubles change.
TEST(GameTrig, HypotRoundsTiesToEvenAndKeepsPowersOfTwo) {
  struct Side {
    uint64_t m, n;
  };
  for (const Side s : {Side{89252481, 36969538}, Side{87923131, 36419454}, Side{89318034, 36997001}}) {
    const uint64_t a = s.m * s.m - s.n * s.n, b = 2 * s.m * s.n, c = s.m * s.m + s.n * s.n;
    ASSERT_LT(a, uint64_t{1} << 53);
    ASSERT_LT(b, uint64_t{1} << 53);
    ASSERT_GT(c, uint64_t{1} << 53);
    ASSERT_EQ(c % 2, 1u);
    // c - 1 and c + 1 are neighbouring doubles; the even one is a multiple of 4.
    const double even = static_cast<double>((c + 1) % 4 == 0 ? c + 1 : c - 1);
    EXPECT_EQ(Hypot(static_cast<double>(a), static_cast<double>(b)), even) << a << " " << b;
    EXPECT_EQ(Hypot(-static_cast<double>(b) * 0x1p-80, static_cast<double>(a) * 0x1p-80), even * 0x1p-80);
  }
  const double belowOne = std::nextafter(1.0, 0.0), belowTwo = std::nextafter(2.0, 0.0);
  EXPECT_EQ(Hypot(1.0, 0x1p-27), 1.0);  // 1 + 2^-55, short of the midpoint above 1
  EXPECT_EQ(Hypot(1.0, 0x1.000001p-26), 0x1.0000000000001p+0);  // just past it
  EXPECT_EQ(Hypot(belowOne, 0x1p-27), belowOne);
  EXPECT_EQ(Hypot(belowOne, 0x1.8p-26), 0x1.0000000000001p+0);  // from below 1 to above it
  EXPECT_EQ(Hypot(0x1p-40, belowTwo), belowTwo);
}

}  // namespace
