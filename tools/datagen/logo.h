// The title's logo: letters drawn from outlines (logo.txt), leaning, cast
// in chrome with a bevel, an edge and a drop shadow.
#pragma once

#include <filesystem>

#include "canvas.h"

namespace zelk::datagen {

void PaintLogo(Canvas& canvas, const Palette& palette, const std::filesystem::path& file);

}  // namespace zelk::datagen
