// Fixed-seed noise for texture: the same seed gives the same picture on
// every build and every machine (integer hashing, no library generator).
#pragma once

#include <cstdint>

namespace zelk::datagen {

uint32_t Hash(int x, int y, uint32_t seed);
// 0 <= value < 1, one value per (x, y).
double Random01(int x, int y, uint32_t seed);
// Smooth value noise in 0..1 with features about `scale` pixels apart.
double ValueNoise(double x, double y, double scale, uint32_t seed);
// Three octaves of value noise, 0..1.
double Fractal(double x, double y, double scale, uint32_t seed);
// The 4x4 ordered-dither threshold of a pixel, 0..15/16.
double Bayer(int x, int y);

// A small deterministic generator for scattering things.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next();
  double Real(double lo, double hi);
  int Int(int lo, int hi);  // lo..hi inclusive

 private:
  uint32_t state_;
};

}  // namespace zelk::datagen
