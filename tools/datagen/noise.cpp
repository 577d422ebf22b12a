/*
 * Derives texture values from integer mixing of coordinates and a seed. Hash feeds Random01,
 * ValueNoise blends Random01 at the corners of a lattice, and Fractal adds ValueNoise at three
 * scales. Scatter stands apart: it keeps state, so its results depend on the order of calls.
 */
#include "noise.h"

#include <cmath>

namespace zelk::datagen {

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Keeps the top 24 bits and divides by 2^24, which a double holds exactly, so 1.0 is never
// reached.
double Random01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.0; }

double ValueNoise(double x, double y, double scale, uint32_t seed) {
  const double fx = x / scale;
  const double fy = y / scale;
  // floor, not a bare cast, keeps cells even below zero: -0.5 lies in cell -1 at 0.5, not in cell
  // 0.
  const int ix = static_cast<int>(std::floor(fx));
  const int iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix;
  double ty = fy - iy;
  // Flattens the slope at the lattice points, so cells join without creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Random01(ix, iy, seed);
  const double b = Random01(ix + 1, iy, seed);
  const double c = Random01(ix, iy + 1, seed);
  const double d = Random01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double Fractal(double x, double y, double scale, uint32_t seed) {
  return (ValueNoise(x, y, scale, seed) * 4 + ValueNoise(x, y, scale / 2, seed + 1) * 2 +
          ValueNoise(x, y, scale / 4, seed + 2)) /
         7.0;
}

double Bayer(int x, int y) {
  static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kMatrix[y & 3][x & 3] / 16.0;
}

uint32_t Scatter::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

double Scatter::Real(double lo, double hi) { return lo + (hi - lo) * ((Next() >> 8) / 16777216.0); }

int Scatter::Int(int lo, int hi) {
  // Needs hi >= lo; with hi = lo - 1 the divisor would be zero.
  return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
}

}  // namespace zelk::datagen
