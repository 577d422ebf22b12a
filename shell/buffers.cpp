/*
 * Defines two buffer pointers, null at start, and a zeroed 768-byte palette.
 */
#include "shell/buffers.h"

namespace zelk::shell {

uint8_t* BackgroundBuffer = nullptr;
uint8_t* SheetBuffer = nullptr;
uint8_t shownPalette[768] = {};

}  // namespace zelk::shell
