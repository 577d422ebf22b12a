// PNG files through libpng: the frame dumps, the window's screenshots and
// the data generator's previews all write theirs here.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::platform {

// Writes 8-bit RGB rows, top first, as a PNG file. On failure the part
// written is removed, false is returned and `why` (when given) says what
// went wrong ("No space left on device").
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* why = nullptr);

}  // namespace zelk::platform
