// A track made in the test: an oval ring of road on rough ground with the
// finish line at the bottom and four checkpoints round it, in the track
// file layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/buffers.h"

namespace zelk::testing {

constexpr uint8_t SYNTH_ROAD = 200;
constexpr uint8_t SYNTH_ROUGH = 100;

inline void PutWord(std::vector<uint8_t>& file, int offset, uint16_t value) {
  file[gfx::TRACK_DATA_OFFSET + offset] = static_cast<uint8_t>(value & 0xFF);
  file[gfx::TRACK_DATA_OFFSET + offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLine(std::vector<uint8_t>& file, int line, uint16_t x, uint16_t top, uint16_t bottom) {
  PutWord(file, 16 + 6 * line, x);
  PutWord(file, 18 + 6 * line, top);
  PutWord(file, 20 + 6 * line, bottom);
}

inline std::vector<uint8_t> SyntheticTrack() {
  std::vector<uint8_t> file(gfx::TRACK_FILE_SIZE, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double dx = x - 160.0, dy = y - 96.0;
      const bool insideOuter = dx * dx / (150.0 * 150.0) + dy * dy / (90.0 * 90.0) <= 1.0;
      const bool outsideInner = dx * dx / (100.0 * 100.0) + dy * dy / (50.0 * 50.0) >= 1.0;
      file[y * 320 + x] = insideOuter && outsideInner ? SYNTH_ROAD : SYNTH_ROUGH;
    }
  }
  // A palette to look at: grey road, green rough ground, red and yellow
  // car shades.
  uint8_t* palette = file.data() + gfx::PALETTE_OFFSET;
  for (int i = 0; i < 256; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    if (i >= 33 && i <= 191) g = 30;
    if (i >= 192) r = g = b = 28;
    if (i >= 3 && i <= 12) r = static_cast<uint8_t>(30 + 3 * (i - 3));
    if (i >= 35 && i <= 47) r = g = static_cast<uint8_t>(30 + 2 * (i - 35));
    if (i >= 15 && i <= 30) r = g = b = static_cast<uint8_t>(2 * (i - 15));
    palette[3 * i] = r;
    palette[3 * i + 1] = g;
    palette[3 * i + 2] = b;
  }
  PutWord(file, 0, 130);  // car 1
  PutWord(file, 2, 158);
  PutWord(file, 4, 130);  // car 2
  PutWord(file, 6, 170);
  PutWord(file, 8, 4);
  PutLine(file, 0, 160, 144, 188);  // finish line, bottom
  PutLine(file, 1, 230, 130, 178);  // bottom right
  PutLine(file, 2, 230, 14, 62);    // top right
  PutLine(file, 3, 90, 14, 62);     // top left
  PutLine(file, 4, 90, 130, 178);   // bottom left
  return file;
}

}  // namespace zelk::testing
