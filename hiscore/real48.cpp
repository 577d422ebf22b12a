#include "hiscore/real48.h"

#include <cmath>

namespace zelk::hiscore {
namespace {

constexpr uint64_t FRACTION_ONE = uint64_t{1} << REAL48_FRACTION_BITS;
constexpr uint64_t FRACTION_MASK = FRACTION_ONE - 1;
constexpr int MIN_EXPONENT = 1;
constexpr int MAX_EXPONENT = 255;

void Store(int exponent, uint64_t fraction, bool negative, uint8_t out[REAL48_SIZE]) {
  out[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i < REAL48_SIZE; ++i) {
    out[i] = static_cast<uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (negative) out[5] |= 0x80;
}

// The 39-bit fraction of a mantissa in [1, 2), rounded to the nearest, halves
// to the even one. May come out as FRACTION_ONE when it rounds up to 2.
uint64_t RoundFraction(double mantissa) {
  // Both steps are exact: a double holds 52 bits of fraction.
  const double scaled = std::ldexp(mantissa - 1.0, REAL48_FRACTION_BITS);
  const double whole = std::floor(scaled);
  uint64_t fraction = static_cast<uint64_t>(whole);
  const double rest = scaled - whole;
  if (rest > 0.5 || (rest == 0.5 && (fraction & 1) != 0)) ++fraction;
  return fraction;
}

}  // namespace

void EncodeReal48(double value, uint8_t out[REAL48_SIZE]) {
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (std::isnan(value) || magnitude == 0.0) {
    Store(0, 0, false, out);
    return;
  }
  if (std::isinf(magnitude)) {
    Store(MAX_EXPONENT, FRACTION_MASK, negative, out);
    return;
  }
  int binaryExponent = 0;
  const double half = std::frexp(magnitude, &binaryExponent);  // [0.5, 1)
  int exponent = binaryExponent - 1 + REAL48_BIAS;
  uint64_t fraction = RoundFraction(2.0 * half);
  if (fraction == FRACTION_ONE) {
    fraction = 0;
    ++exponent;
  }
  if (exponent > MAX_EXPONENT) {
    Store(MAX_EXPONENT, FRACTION_MASK, negative, out);
  } else if (exponent < MIN_EXPONENT) {
    // Below the smallest 6-byte real, 2^-128: the nearer of 0 and it.
    const bool toSmallest = magnitude > std::ldexp(1.0, MIN_EXPONENT - REAL48_BIAS - 1);
    Store(toSmallest ? MIN_EXPONENT : 0, 0, negative && toSmallest, out);
  } else {
    Store(exponent, fraction, negative, out);
  }
}

double DecodeReal48(const uint8_t in[REAL48_SIZE]) {
  if (in[0] == 0) return 0.0;
  uint64_t fraction = in[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | in[i];
  const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -REAL48_FRACTION_BITS);
  const double magnitude = std::ldexp(mantissa, in[0] - REAL48_BIAS);
  return (in[5] & 0x80) != 0 ? -magnitude : magnitude;
}

}  // namespace zelk::hiscore
