// The two big picture buffers and the palette last faded in.
#pragma once

#include <cstdint>

namespace zelk::gfx {

constexpr int PICTURE_SIZE = 64768;
constexpr int PALETTE_OFFSET = 64000;
constexpr int TRACK_FILE_SIZE = 64814;
constexpr int TRACK_DATA_OFFSET = 64768;

// The title picture, or during a race the whole track file (64,814 bytes).
extern uint8_t* BackgroundBuffer;
// The graphics sheet (64,768 bytes).
extern uint8_t* SheetBuffer;
// The palette that ShowPicture faded in last.
extern uint8_t shownPalette[768];

// Both buffers, zeroed; the release is safe when they are not taken.
void AllocateBuffers();
void ReleaseBuffers();

}  // namespace zelk::gfx
