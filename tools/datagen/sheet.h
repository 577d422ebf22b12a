// The graphics sheet, gfx.bin: the four start-light images the race copies
// to the top-left corner of the track (columns 0, 30, 60, 90, rows 0..47).
#pragma once

#include <filesystem>

#include "picture.h"

namespace zelk::datagen {

constexpr int LIGHT_WIDTH = 30;
constexpr int LIGHT_HEIGHT = 48;
constexpr int LIGHT_IMAGES = 4;

// From sheet.pal and start_light.txt in `folder`.
Picture PaintSheet(const std::filesystem::path& folder);

}  // namespace zelk::datagen
