// The window's square wave for a list of speaker changes, for the page's
// worklet to be compared with (speaker_matches_synth.mjs): each line of
// standard input is "SAMPLE ON DIVISOR" (the change takes effect from that
// sample on, in order), the first line "COUNT"; standard output gets COUNT
// 16-bit little-endian samples.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/sound/square_synth.h"

int main() {
  long count = 0;
  if (std::scanf("%ld", &count) != 1 || count < 0) {
    std::fprintf(stderr, "synth_samples: the first line is the number of samples\n");
    return 2;
  }
  zelk::platform::SquareSynth synth;
  std::vector<int16_t> samples(static_cast<size_t>(count));
  long at = 0;
  long sample = 0;
  int on = 0;
  unsigned divisor = 0;
  for (;;) {
    const int read = std::scanf("%ld %d %u", &sample, &on, &divisor);
    const long until = read == 3 ? std::min(sample, count) : count;
    if (until > at) {
      synth.Render(samples.data() + at, static_cast<size_t>(until - at));
      at = until;
    }
    if (read != 3) break;
    synth.Set(on != 0, static_cast<uint16_t>(divisor));
  }
  std::fwrite(samples.data(), sizeof(int16_t), samples.size(), stdout);
  return 0;
}
