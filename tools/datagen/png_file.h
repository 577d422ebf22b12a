// PNG previews of the pictures, for looking at the art.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace zelk::datagen {

// The picture through its palette, each pixel made scale x scale.
std::vector<uint8_t> ToRgb(const Picture& picture, int scale);
// Writes it as a PNG; throws DataError when the file cannot be written.
void WritePreview(const std::string& path, const Picture& picture, int scale);

}  // namespace zelk::datagen
