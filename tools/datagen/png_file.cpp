#include "png_file.h"

#include <png.h>

#include <cstdio>

#include "source_file.h"

namespace zelk::datagen {

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw DataError(path + ": cannot be written");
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
      png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0 || !ok) throw DataError(path + ": cannot be written");
}

std::vector<uint8_t> ToRgb(const Picture& picture, int scale) {
  const int w = WIDTH * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * HEIGHT * scale * 3);
  for (int y = 0; y < HEIGHT * scale; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = picture.palette[picture.At(x / scale, y / scale)];
      uint8_t* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      out[0] = static_cast<uint8_t>((c.r << 2) | (c.r >> 4));
      out[1] = static_cast<uint8_t>((c.g << 2) | (c.g >> 4));
      out[2] = static_cast<uint8_t>((c.b << 2) | (c.b >> 4));
    }
  }
  return rgb;
}

}  // namespace zelk::datagen
