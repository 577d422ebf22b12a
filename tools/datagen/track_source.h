// A track's text source: its name, palette and look, the centre line as
// rounded corners, the start positions, the finish line and checkpoints
// (each given by its column and a row on the stretch of road it spans), and
// the scenery, which the track's painter reads statement by statement.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "centre_line.h"
#include "source_file.h"

namespace zelk::datagen {

struct StartSpot {
  int x = 0;
  int y = 0;
};

struct LineSpot {
  int x = 0;
  int y = 0;  // any row on the stretch of road the line spans
  std::string where;
};

struct TrackSource {
  std::string name;
  std::string fileName;  // bana1.lev ...
  std::filesystem::path palette;
  std::string theme;
  uint32_t seed = 1;
  double width = 24;
  std::vector<Corner> corners;
  std::vector<StartSpot> starts;  // car 1, car 2
  LineSpot finish;
  std::vector<LineSpot> checkpoints;
  std::vector<SourceLine> scenery;  // everything else, in order

  static TrackSource Read(const std::filesystem::path& file);
};

}  // namespace zelk::datagen
