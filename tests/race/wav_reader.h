// Listening to a run: reads a 48 kHz mono WAV and tells the tone that sounds
// in a stretch of it (a square wave: its pitch from the zero crossings).
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zelk::testing {

constexpr int WAV_RATE = 48000;

// The samples of a WAV file as the headless machine writes it (44-byte
// header, 16-bit mono); empty if the file is missing or not that format.
inline std::vector<int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return {};
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
  }
  return samples;
}

// Root-mean-square level of samples [from, to), as a fraction of full scale.
inline double Level(const std::vector<int16_t>& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from)) / 32768.0;
}

// The pitch in Hz of the tone in [from, to): 0 when it is quiet there.
inline double Pitch(const std::vector<int16_t>& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  if (from + 2 >= to || Level(s, from, to) < 0.05) return 0;
  size_t first = 0, last = 0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((s[i - 1] < 0) != (s[i] < 0)) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 3) return 0;
  return (crossings - 1) / 2.0 / (double(last - first) / WAV_RATE);
}

// A stretch of one tone: where it starts and ends (samples) and its pitch.
struct ToneSpan {
  size_t start = 0;
  size_t end = 0;
  double hz = 0;
};

// The tones of a recording, found in 10 ms windows: neighbouring windows
// within 3 % of each other's pitch join one span.
inline std::vector<ToneSpan> ToneSpans(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  constexpr size_t WINDOW = WAV_RATE / 100;
  if (to > s.size()) to = s.size();
  std::vector<ToneSpan> spans;
  for (size_t at = from; at + WINDOW <= to; at += WINDOW) {
    const double hz = Pitch(s, at, at + WINDOW);
    if (hz == 0) continue;
    if (!spans.empty() && spans.back().end == at && std::fabs(spans.back().hz - hz) < 0.03 * hz) {
      spans.back().end = at + WINDOW;
      continue;
    }
    spans.push_back({at, at + WINDOW, hz});
  }
  return spans;
}

}  // namespace zelk::testing
