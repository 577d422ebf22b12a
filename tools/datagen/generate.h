// Makes all five files: the title picture, the graphics sheet and the three
// tracks, each from its sources; writes them and, if asked, their previews.
#pragma once

#include <filesystem>

namespace zelk::datagen {

struct Options {
  std::filesystem::path data;   // the data/ folder
  std::filesystem::path out;    // where the game's files go (empty: none)
  std::filesystem::path png;    // where the previews go (empty: none)
  int scale = 1;                // preview pixels per picture pixel
  std::filesystem::path icons;  // where the icons go (empty: none)
};

void Generate(const Options& options);

}  // namespace zelk::datagen
