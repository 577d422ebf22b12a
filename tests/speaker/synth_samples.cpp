// The window's square wave for a list of speaker changes, for the page's
// worklet to be compared with (speaker_matches_synth.mjs): each line of
// standard input is "SAMPLE ON DIVISOR" (the change takes effect from that
// sample on, in order) or "SAMPLE model|raw VOLUME" (the voice from that
// sample on), the first line "COUNT"; standard output gets COUNT 16-bit
// little-endian samples.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  char what[8] = {};
  unsigned value = 0;
  for (;;) {
    const int read = std::scanf("%ld %7s %u", &sample, what, &value);
    const long until = read == 3 ? std::min(sample, count) : count;
    if (until > at) {
      synth.Render(samples.data() + at, static_cast<size_t>(until - at));
      at = until;
    }
    if (read != 3) break;
    if (std::strcmp(what, "model") == 0 || std::strcmp(what, "raw") == 0) {
      synth.SetVoice({.raw = std::strcmp(what, "raw") == 0, .volume = static_cast<int>(value)});
    } else {
      synth.Set(std::strcmp(what, "0") != 0, static_cast<uint16_t>(value));
    }
  }
  std::fwrite(samples.data(), sizeof(int16_t), samples.size(), stdout);
  return 0;
}
