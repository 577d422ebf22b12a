/*
 * Flattens a picture into its stored byte order, with the palette appended after the pixels as
 * separate colour bytes.
 */
#include "picture.h"

namespace zelk::datagen {

std::vector<uint8_t> Picture::Bytes() const {
  std::vector<uint8_t> bytes(pixels.begin(), pixels.end());
  bytes.reserve(gfx::PICTURE_SIZE);
  for (const Rgb& c : palette) {
    bytes.push_back(c.r);
    bytes.push_back(c.g);
    bytes.push_back(c.b);
  }
  return bytes;
}

}  // namespace zelk::datagen
