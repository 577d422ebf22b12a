// The scenery statements of a track source, painted in two layers: the
// ground features before the road (lakes, paths, pitches) and the things
// standing on the ground after it (trees, stands, buildings, walls), which
// never cover the road and cast their shadows down and to the right.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "centre_line.h"
#include "source_file.h"

namespace zelk::datagen {

struct SceneryContext {
  Canvas& canvas;
  const Palette& palette;
  uint32_t seed;
  const CentreLine& line;  // the road's centre line, for ground shaped by the road
  double halfWidth;
  std::filesystem::path sprites;  // the folder of the sprite pictures
};

using SceneryPainter = std::function<void(SceneryContext&, const SourceLine&)>;

struct SceneryKind {
  bool beforeRoad = false;
  SceneryPainter paint;
};

// Every kind of statement a track may use, by its first word.
const std::map<std::string, SceneryKind>& SceneryKinds();
// Adds the painters of one group of scenery to the table.
void AddNatureScenery(std::map<std::string, SceneryKind>& kinds);
void AddBuiltScenery(std::map<std::string, SceneryKind>& kinds);
void AddPitScenery(std::map<std::string, SceneryKind>& kinds);
void AddStadiumScenery(std::map<std::string, SceneryKind>& kinds);
void AddSpriteScenery(std::map<std::string, SceneryKind>& kinds);

void PaintScenery(SceneryContext& context, const std::vector<SourceLine>& lines, bool beforeRoad);

// Helpers shared by the painters.
// Paints unless the pixel is road.
void PutOffRoad(Canvas& canvas, int x, int y, const Ramp& ramp, double level, int tag);
// Darkens the ground (not the road, not standing objects unless `objects`).
void ShadeGround(Canvas& canvas, int x, int y, double delta, bool objects = false);

}  // namespace zelk::datagen
