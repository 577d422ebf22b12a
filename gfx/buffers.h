// The two big picture buffers, the layout of the files they hold, and the
// palette last faded in.
#pragma once

#include <cstdint>

#include "platform/pc/hardware.h"

namespace zelk::gfx {

// A picture file is the screen's 64,000 pixels, then its 768-byte palette;
// a track file is a picture followed by 46 bytes of track data. The
// buffers hold the files as they are.
constexpr int PALETTE_OFFSET = platform::SCREEN_BYTES;
constexpr int PICTURE_SIZE = platform::SCREEN_BYTES + platform::PALETTE_BYTES;  // 64,768
constexpr int TRACK_DATA_OFFSET = PICTURE_SIZE;
constexpr int TRACK_DATA_BYTES = 46;
constexpr int TRACK_FILE_SIZE = PICTURE_SIZE + TRACK_DATA_BYTES;  // 64,814

// The graphics sheet's start light: four images side by side in its
// top-left corner, image n (1..4) from column (n - 1) * 30.
constexpr int LIGHT_WIDTH = 30;
constexpr int LIGHT_HEIGHT = 48;
constexpr int LIGHT_IMAGES = 4;

// The title picture, or during a race the whole track file (64,814 bytes).
extern uint8_t* BackgroundBuffer;
// The graphics sheet (64,768 bytes).
extern uint8_t* SheetBuffer;
// The palette that ShowPicture faded in last.
extern uint8_t shownPalette[platform::PALETTE_BYTES];

// Both buffers, zeroed; the release is safe when they are not taken.
void AllocateBuffers();
void ReleaseBuffers();

// The whole picture in BackgroundBuffer back onto the screen: how every
// screen erases what it drew.
void RestoreScreen();

}  // namespace zelk::gfx
