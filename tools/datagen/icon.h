// The game's icon: the red car on a bend of the track, painted at each size
// the desktop asks for (not scaled down from one picture), so that the car
// still reads as a car at 16 pixels.
#pragma once

#include <array>
#include <filesystem>

#include "picture.h"

namespace zelk::datagen {

constexpr std::array<int, 8> ICON_SIZES = {16, 32, 48, 64, 128, 192, 256, 512};

// size x size RGBA pixels, top row first; the car's colours come from
// `palette` (a track's, 6-bit components).
std::vector<uint8_t> PaintIcon(int size, const std::array<Rgb, 256>& palette);
// Writes zelk-racing-<size>.png for every size into `folder`.
void WriteIcons(const std::filesystem::path& folder, const std::array<Rgb, 256>& palette);

}  // namespace zelk::datagen
