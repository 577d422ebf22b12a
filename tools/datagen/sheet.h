// The graphics sheet, gfx.bin: the four start-light images the race copies
// to the top-left corner of the track (columns 0, 30, 60, 90, rows 0..47).
#pragma once

#include <filesystem>

#include "picture.h"

namespace zelk::datagen {

using gfx::LIGHT_HEIGHT;
using gfx::LIGHT_IMAGES;
using gfx::LIGHT_WIDTH;

// From sheet.pal and start_light.txt in `folder`.
Picture PaintSheet(const std::filesystem::path& folder);

}  // namespace zelk::datagen
