// Sprites in the scenery: machines, cabins and the like (data/sprites).
#include "scenery.h"
#include "sprite.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

// sprite NAME X Y: the picture NAME.txt with its top-left corner at X, Y.
void PaintSprite(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  const Sprite sprite = Sprite::Read(c.sprites / (line.Word(1) + ".txt"));
  DrawSprite(
      sprite, line.Int(2), line.Int(3), c.palette, [&](int x, int y) { ShadeGround(c.canvas, x, y, -0.3); },
      [&](int x, int y, const Ramp& ramp, double level) {
        PutOffRoad(c.canvas, x, y, ramp, level, TAG_OBJECT);
      });
}

}  // namespace

void AddSpriteScenery(std::map<std::string, SceneryKind>& kinds) { kinds["sprite"] = {false, PaintSprite}; }

}  // namespace zelk::datagen
