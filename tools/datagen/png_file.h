// PNG previews of the pictures, for looking at the art.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace zelk::datagen {

// 8-bit RGB rows, top first; throws DataError when the file cannot be written.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// The picture through its palette, each pixel made scale x scale.
std::vector<uint8_t> ToRgb(const Picture& picture, int scale);

}  // namespace zelk::datagen
