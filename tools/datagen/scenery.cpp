/*
 * Looks up each scenery statement by its first word and runs the painter registered for it. The
 * table is built once, on first use, and the caller picks the layer with a flag. The helpers read
 * a pixel's tag before touching it, so what was painted earlier decides what may change.
 */
#include "scenery.h"

#include "tags.h"

namespace zelk::datagen {

const std::map<std::string, SceneryKind>& SceneryKinds() {
  static const std::map<std::string, SceneryKind> kinds = [] {
    std::map<std::string, SceneryKind> k;
    AddNatureScenery(k);
    AddBuiltScenery(k);
    AddPitScenery(k);
    AddStadiumScenery(k);
    AddSpriteScenery(k);
    return k;
  }();
  return kinds;
}

void PaintScenery(SceneryContext& context, const std::vector<SourceLine>& lines, bool beforeRoad) {
  const auto& kinds = SceneryKinds();
  for (const SourceLine& line : lines) {
    const auto it = kinds.find(line.Word(0));
    if (it == kinds.end()) line.Fail("unknown statement '" + line.Word(0) + "'");
    // A statement of the other layer is passed over here, but an unknown word fails in either
    // pass.
    if (it->second.beforeRoad == beforeRoad) it->second.paint(context, line);
  }
}

void PutOffRoad(Canvas& canvas, int x, int y, const Ramp& ramp, double level, int tag) {
  if (!Canvas::Inside(x, y) || IsRoadTag(canvas.At(x, y).tag)) return;
  canvas.Paint(x, y, ramp, level, tag);
}

void ShadeGround(Canvas& canvas, int x, int y, double delta, bool objects) {
  if (!Canvas::Inside(x, y)) return;
  const int tag = canvas.At(x, y).tag;
  if (IsRoadTag(tag) || (tag == TAG_OBJECT && !objects)) return;
  canvas.Shade(x, y, delta);
}

}  // namespace zelk::datagen
