// The 6-byte real of the hiscore files: byte 0 the exponent with bias 129
// (0 means the value 0), bytes 1..5 a 39-bit fraction, least significant
// byte first, and bit 7 of byte 5 the sign. The value is
// (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129).
#pragma once

#include <cstdint>

namespace zelk::hiscore {

constexpr int REAL48_SIZE = 6;
constexpr int REAL48_BIAS = 129;
constexpr int REAL48_FRACTION_BITS = 39;

// Every 6-byte real is a double exactly. A double with more precision is
// rounded to the nearest (halves to the even fraction); magnitudes beyond the
// largest 6-byte real become the largest one, those below half the smallest
// become 0, and NaN becomes 0.
void EncodeReal48(double value, uint8_t out[REAL48_SIZE]);
double DecodeReal48(const uint8_t in[REAL48_SIZE]);

}  // namespace zelk::hiscore
