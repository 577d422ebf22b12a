#include "platform/frame_dump.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/machine.h"

namespace zelk::platform {

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

void ScreenToRgb(const uint8_t* screen, const uint8_t* palette, uint8_t* rgb) {
  for (int i = 0; i < SCREEN_BYTES; ++i) {
    const uint8_t* entry = palette + 3 * screen[i];
    rgb[3 * i + 0] = Level8(entry[0]);
    rgb[3 * i + 1] = Level8(entry[1]);
    rgb[3 * i + 2] = Level8(entry[2]);
  }
}

void WriteFrameDump(const std::string& dir, uint64_t frame, const uint8_t* screen,
                    const uint8_t* palette) {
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
