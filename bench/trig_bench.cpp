// The game's own trig beside the C library's, on the angles and points a
// race meets: the goal is within twice the C library's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "gfx/geometry.h"
#include "math/trig.h"

namespace {

// Headings of a few turns either way, as the race makes them from degrees.
const std::vector<double>& Angles() {
  static const std::vector<double> angles = [] {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-1440.0, 1440.0);
    std::vector<double> a(4096);
    for (double& x : a) x = degrees(random) * zelk::gfx::DEG_TO_RAD;
    return a;
  }();
  return angles;
}

const std::vector<double>& Offsets() {
  static const std::vector<double> offsets = [] {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> offset(-200.0, 200.0);
    std::vector<double> a(4096);
    for (double& x : a) x = offset(random);
    return a;
  }();
  return offsets;
}

template <double (*F)(double)>
void One(benchmark::State& state) {
  const std::vector<double>& a = Angles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(a[i]));
    i = (i + 1) & 4095;
  }
}

template <double (*F)(double, double)>
void Two(benchmark::State& state) {
  const std::vector<double>& a = Offsets();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(a[i], a[(i + 1) & 4095]));
    i = (i + 1) & 4095;
  }
}

double LibSin(double x) { return std::sin(x); }
double LibCos(double x) { return std::cos(x); }
double LibAtan2(double y, double x) { return std::atan2(y, x); }
double LibHypot(double x, double y) { return std::hypot(x, y); }

BENCHMARK(One<zelk::math::Sin>)->Name("sin/game");
BENCHMARK(One<LibSin>)->Name("sin/libm");
BENCHMARK(One<zelk::math::Cos>)->Name("cos/game");
BENCHMARK(One<LibCos>)->Name("cos/libm");
BENCHMARK(Two<zelk::math::Atan2>)->Name("atan2/game");
BENCHMARK(Two<LibAtan2>)->Name("atan2/libm");
BENCHMARK(Two<zelk::math::Hypot>)->Name("hypot/game");
BENCHMARK(Two<LibHypot>)->Name("hypot/libm");

}  // namespace
