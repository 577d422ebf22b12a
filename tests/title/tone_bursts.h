// Tone bursts in the headless machine's 48 kHz speaker samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk::testing {

// Tone bursts found in 48 kHz samples: rising edges through a band around
// zero, grouped where they follow each other within 10 ms.
struct Burst {
  size_t firstEdge;
  size_t lastEdge;
  int edges;
};

inline std::vector<Burst> FindBursts(const std::vector<int16_t>& samples) {
  constexpr int THRESHOLD = 3000;
  std::vector<Burst> bursts;
  bool low = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] < -THRESHOLD) low = true;
    if (low && samples[i] > THRESHOLD) {
      low = false;
      if (bursts.empty() || i - bursts.back().lastEdge > 480) bursts.push_back({i, i, 0});
      bursts.back().lastEdge = i;
      ++bursts.back().edges;
    }
  }
  return bursts;
}

}  // namespace zelk::testing
