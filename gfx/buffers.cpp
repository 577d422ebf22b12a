#include "gfx/buffers.h"

namespace zelk::gfx {

uint8_t* BackgroundBuffer = nullptr;
uint8_t* SheetBuffer = nullptr;
uint8_t shownPalette[768] = {};

void AllocateBuffers() {
  BackgroundBuffer = new uint8_t[TRACK_FILE_SIZE]();
  SheetBuffer = new uint8_t[PICTURE_SIZE]();
}

void ReleaseBuffers() {
  delete[] BackgroundBuffer;
  BackgroundBuffer = nullptr;
  delete[] SheetBuffer;
  SheetBuffer = nullptr;
}

}  // namespace zelk::gfx
