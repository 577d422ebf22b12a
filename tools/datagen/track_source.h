// A track's text source: its name, palette and look, the centre line as
// rounded corners, the start positions, the finish line and checkpoints
// (each given by its column, a row on the stretch of road it crosses and the
// rows it runs from and to), how the road is marked, and the scenery, which
// the painters read statement by statement.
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

// A line runs down the column x from top to bottom: across its stretch of
// road, which passes through (x, y), and over the ground on either side.
struct LineSpot {
  int x = 0;
  int y = 0;  // any row on the stretch of road the line crosses
  int top = 0;
  int bottom = 0;
  std::string where;
};

struct RoadStyle {
  bool kerbs = true;
  bool edgeLines = true;
  bool gridBoxes = true;
  bool stones = false;  // loose stones along the edges
  double kerbWidth = 3;
  double kerbStripe = 4;  // length of one kerb block
  double kerbReach = 10;  // how far kerbs run on from a bend onto the straights
  double trapDepth = 14;  // gravel run-off beyond the road's edge
  double specks = 0.05;   // share of the asphalt with lighter and darker grains
};

struct TrackSource {
  std::string name;
  std::string fileName;  // bana1.lev ...
  std::filesystem::path palette;
  std::filesystem::path sprites;  // sprite pictures for the scenery
  uint32_t seed = 1;
  double width = 24;
  RoadStyle style;
  std::vector<Corner> corners;
  std::vector<StartSpot> starts;  // car 1, car 2
  LineSpot finish;
  std::vector<LineSpot> checkpoints;
  std::vector<SourceLine> scenery;  // everything else, in order

  static TrackSource Read(const std::filesystem::path& file);
};

}  // namespace zelk::datagen
