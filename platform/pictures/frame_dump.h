// Screen dumps: the picture as the display shows it, as a PNG, and the raw
// bytes in the picture file layout (64,000 pixels, then the 768-byte palette).
#pragma once

#include <cstdint>
#include <string>

namespace zelk::platform {

// 6-bit palette levels to 8-bit, as the display shows them.
inline uint8_t Level8(uint8_t v6) { return static_cast<uint8_t>((v6 << 2) | (v6 >> 4)); }
// The 320x200 screen through its palette, as 8-bit RGB.
void ScreenToRgb(const uint8_t* screen, const uint8_t* palette, uint8_t* rgb);
// frame-NNNNNN.png and frame-NNNNNN.bin in dir, each written under a name
// of its own and then renamed: one that is there is whole, for whatever
// watches the folder while the game runs. False when a file could not be
// written whole; `problem` then names it and says why.
bool WriteFrameDump(const std::string& dir, uint64_t frame, const uint8_t* screen, const uint8_t* palette,
                    std::string* problem);

}  // namespace zelk::platform
