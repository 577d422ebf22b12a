/*
 * Turns a palette picture into enlarged RGB bytes and hands them to the PNG writer, passing on the
 * writer's reason in the error when it fails.
 */
#include "png_file.h"

#include "platform/pictures/frame_dump.h"
#include "platform/pictures/png_writer.h"
#include "source_file.h"

namespace zelk::datagen {

std::vector<uint8_t> ToRgb(const Picture& picture, int scale) {
  const int w = SCREEN_WIDTH * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * SCREEN_HEIGHT * scale * 3);
  for (int y = 0; y < SCREEN_HEIGHT * scale; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer division makes each source pixel a block: at scale 3, output columns 3 to 5 all
      // read source column 1.
      const Rgb c = picture.palette[picture.At(x / scale, y / scale)];
      uint8_t* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      out[0] = platform::Level8(c.r);
      out[1] = platform::Level8(c.g);
      out[2] = platform::Level8(c.b);
    }
  }
  return rgb;
}

void WritePreview(const std::string& path, const Picture& picture, int scale) {
  std::string why;
  if (!platform::WritePng(path, SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, ToRgb(picture, scale).data(),
                          &why)) {
    throw DataError(path + ": cannot be written: " + why);
  }
}

}  // namespace zelk::datagen
