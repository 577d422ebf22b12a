/*
 * Saves one frame under a shared base name in two forms: a PNG with the palette applied, then a
 * .bin holding the raw screen bytes followed by the raw palette. If the PNG fails, the .bin is
 * never opened. `problem` is written only on failure, and without a null check.
 */
#include "platform/frame_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/hardware.h"
#include "platform/png_writer.h"
#include "platform/quote.h"

namespace zelk::platform {

void ScreenToRgb(const uint8_t* screen, const uint8_t* palette, uint8_t* rgb) {
  for (int i = 0; i < SCREEN_BYTES; ++i) {
    const uint8_t* entry = palette + 3 * screen[i];
    rgb[3 * i + 0] = Level8(entry[0]);
    rgb[3 * i + 1] = Level8(entry[1]);
    rgb[3 * i + 2] = Level8(entry[2]);
  }
}

bool WriteFrameDump(const std::string& dir, uint64_t frame, const uint8_t* screen, const uint8_t* palette,
                    std::string* problem) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu", static_cast<unsigned long long>(frame));
  const std::string base = dir + "/" + name;
  std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_BYTES) * 3);
  ScreenToRgb(screen, palette, rgb.data());
  std::string why;
  if (!WritePng(base + ".png", SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), &why)) {
    *problem = "cannot write the frame dump " + QuoteName(base + ".png") + ": " + why;
    return false;
  }
  const std::string bin = base + ".bin";
  // Cleared so that an older error is not reported as this one; a failure that sets no code is
  // shown as EIO.
  errno = 0;
  FILE* file = std::fopen(bin.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(screen, 1, SCREEN_BYTES, file) == SCREEN_BYTES &&
         std::fwrite(palette, 1, PALETTE_BYTES, file) == PALETTE_BYTES;
    // fclose comes first in the expression so the file is closed even after a short write, and its
    // result counts because buffered bytes may fail only then.
    ok = std::fclose(file) == 0 && ok;
  }
  if (!ok) {
    *problem =
        "cannot write the frame dump " + QuoteName(bin) + ": " + std::strerror(errno != 0 ? errno : EIO);
    std::remove(bin.c_str());
  }
  return ok;
}

}  // namespace zelk::platform
