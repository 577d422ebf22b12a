#include "hiscore/real48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace zelk::hiscore {
namespace {

using Bytes = std::array<uint8_t, REAL48_SIZE>;

Bytes Encode(double value) {
  Bytes bytes{};
  EncodeReal48(value, bytes.data());
  return bytes;
}

struct Known {
  double value;
  Bytes bytes;
};

TEST(Real48, KnownEncodingsBothWays) {
  const Known cases[] = {
      {30.0, {0x85, 0, 0, 0, 0, 0x70}},
      {36.5, {0x86, 0, 0, 0, 0, 0x12}},
      {109.5, {0x87, 0, 0, 0, 0, 0x5B}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
      {0.0, {0, 0, 0, 0, 0, 0}},
      // The lowest fraction bit, and the whole fraction.
      {1.0 + std::ldexp(1.0, -39), {0x81, 1, 0, 0, 0, 0}},
      {2.0 - std::ldexp(1.0, -39), {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}},
      {std::ldexp(2.0 - std::ldexp(1.0, -39), 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Known& c : cases) {
    EXPECT_EQ(Encode(c.value), c.bytes) << c.value;
    EXPECT_EQ(DecodeReal48(c.bytes.data()), c.value) << c.value;
  }
}

TEST(Real48, EveryEncodingRoundTripsExactly) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    Bytes bytes{};
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    if (bytes[0] == 0) continue;  // zero has one encoding only
    const double value = DecodeReal48(bytes.data());
    ASSERT_EQ(Encode(value), bytes) << value;
  }
}

TEST(Real48, DoublesRoundToTheNearestHalvesToEven) {
  const double ulp = std::ldexp(1.0, -39);
  const struct {
    double value;
    double expected;
  } cases[] = {
      {1.0 + ulp / 2, 1.0},                // a tie, down to the even fraction 0
      {1.0 + 3 * ulp / 2, 1.0 + 2 * ulp},  // a tie, up to the even fraction 2
      {1.0 + ulp / 2 + std::ldexp(1.0, -50), 1.0 + ulp},
      {1.0 + ulp / 2 - std::ldexp(1.0, -50), 1.0},
      {2.0 - ulp / 4, 2.0},  // the carry moves the exponent
      {-(1.0 + 3 * ulp / 2), -(1.0 + 2 * ulp)},
  };
  for (const auto& c : cases) {
    const Bytes bytes = Encode(c.value);
    EXPECT_EQ(DecodeReal48(bytes.data()), c.expected) << c.value;
  }
  // Any double lands within half a unit of the last place.
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> times(0.0, 20000.0);
  for (int i = 0; i < 100000; ++i) {
    const double t = times(random);
    const Bytes bytes = Encode(t);
    const double back = DecodeReal48(bytes.data());
    int exponent = 0;
    std::frexp(t, &exponent);
    ASSERT_LE(std::fabs(back - t), std::ldexp(1.0, exponent - 1 - 40)) << t;
  }
}

TEST(Real48, ValuesOutsideTheRangeStaySane) {
  const Bytes largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes largestNegative = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes zero = {0, 0, 0, 0, 0, 0};
  const Bytes smallest = {0x01, 0, 0, 0, 0, 0};
  EXPECT_EQ(Encode(1e300), largest);
  EXPECT_EQ(Encode(std::numeric_limits<double>::infinity()), largest);
  EXPECT_EQ(Encode(-std::numeric_limits<double>::infinity()), largestNegative);
  EXPECT_EQ(Encode(std::ldexp(2.0, 126)), largest);  // just past the largest
  EXPECT_EQ(Encode(std::numeric_limits<double>::quiet_NaN()), zero);
  EXPECT_EQ(Encode(-0.0), zero);
  EXPECT_EQ(Encode(1e-300), zero);
  EXPECT_EQ(Encode(std::ldexp(1.0, -129)), zero);  // half the smallest: the tie goes to 0
  EXPECT_EQ(Encode(std::ldexp(1.5, -129)), smallest);
  // Zero is any record with exponent 0, whatever the other bytes hold.
  const Bytes dirtyZero = {0, 0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(DecodeReal48(dirtyZero.data()), 0.0);
}

}  // namespace
}  // namespace zelk::hiscore
