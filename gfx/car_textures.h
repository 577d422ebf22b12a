// The car textures and the whole-degree rotation tables that the car
// rasterizer draws with, built once at start-up.
#pragma once

#include <cstdint>

namespace zelk::gfx {

constexpr int CAR_BITMAP_COLUMNS = 32;
constexpr int CAR_BITMAP_ROWS = 15;
constexpr int CAR_TEXTURE_ROWS = 14;      // row 14 of a bitmap is not copied
constexpr int CAR_TEXTURE_STRIDE = 256;   // texel (u, v) at v * 256 + u
constexpr int CAR_TEXTURE_BYTES = 4096;   // one car's half of the block
constexpr int CAR_TEXTURES_BYTES = 8192;
constexpr uint8_t TRANSPARENT_TEXEL = 0xFF;

// The built-in bitmaps of car 1 (red) and car 2 (yellow), [row][column].
extern const uint8_t (*const carBitmaps[3])[CAR_BITMAP_COLUMNS];

// Car 1's texture in the first 4,096 bytes, car 2's in the second.
extern uint8_t* CarTextures;
extern double SinTable[360];
extern double CosTable[360];

// Switches to the graphics mode, then builds the textures and tables.
// False when too little memory is left (nothing allocated then).
bool InitGraphics();
void ReleaseCarTextures();

}  // namespace zelk::gfx
