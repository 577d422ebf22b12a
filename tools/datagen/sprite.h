// Small hand-drawn pictures kept as character grids: a key gives each
// character a colour ramp and a level, "." is clear, and the picture casts
// a shadow down and to the right.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"

namespace zelk::datagen {

struct Sprite {
  struct Ink {
    std::string ramp;
    double level = 0;
  };
  std::map<char, Ink> keys;
  int shadowX = 2, shadowY = 2;
  std::vector<std::string> rows;

  static Sprite Read(const std::filesystem::path& file);
  bool Solid(int x, int y) const;
};

// Paints the sprite with its top-left corner at (x0, y0): `shade` darkens a
// pixel for the shadow, `put` paints one.
void DrawSprite(const Sprite& sprite, int x0, int y0, const Palette& palette,
                const std::function<void(int, int)>& shade,
                const std::function<void(int, int, const Ramp&, double)>& put);

}  // namespace zelk::datagen
