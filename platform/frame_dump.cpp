#include "platform/frame_dump.h"

#include <cstdio>
#include <vector>

#include "platform/hardware.h"
#include "platform/png_writer.h"

namespace zelk::platform {

void ScreenToRgb(const uint8_t* screen, const uint8_t* palette, uint8_t* rgb) {
  for (int i = 0; i < SCREEN_BYTES; ++i) {
    const uint8_t* entry = palette + 3 * screen[i];
    rgb[3 * i + 0] = Level8(entry[0]);
    rgb[3 * i + 1] = Level8(entry[1]);
    rgb[3 * i + 2] = Level8(entry[2]);
  }
}

void WriteFrameDump(const std::string& dir, uint64_t frame, const uint8_t* screen, const uint8_t* palette) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu", static_cast<unsigned long long>(frame));
  const std::string base = dir + "/" + name;
  std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_BYTES) * 3);
  ScreenToRgb(screen, palette, rgb.data());
  WritePng(base + ".png", SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data());
  if (FILE* bin = std::fopen((base + ".bin").c_str(), "wb")) {
    std::fwrite(screen, 1, SCREEN_BYTES, bin);
    std::fwrite(palette, 1, PALETTE_BYTES, bin);
    std::fclose(bin);
  }
}

}  // namespace zelk::platform
