// The title picture, ZELKburn.bin: the "ZELK RACING" logo over a racing
// scene at dusk, calm and dark below the logo where the title's screens
// write their texts in the sixteen text colours 240..255.
#pragma once

#include <filesystem>

#include "picture.h"

namespace zelk::datagen {

// From title.pal, logo.txt and scene.txt in `folder`.
Picture PaintTitle(const std::filesystem::path& folder);

}  // namespace zelk::datagen
