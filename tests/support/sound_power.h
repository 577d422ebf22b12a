// The power in each frequency bin of a block of samples, for the tests of
// the sound.
#pragma once

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace zelk::testing {

// The power in each frequency bin of a Hann-windowed block (its length a power of two).
inline std::vector<double> PowerByBin(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
  }
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (size_t k = 0; k < len / 2; ++k, t *= w) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::vector<double> power(n / 2);
  for (size_t i = 0; i < n / 2; ++i) power[i] = std::norm(a[i]);
  return power;
}

}  // namespace zelk::testing
