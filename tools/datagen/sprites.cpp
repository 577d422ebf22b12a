// Small hand-drawn pictures for the scenery (machines, cabins, flags), kept
// as character grids in data/sprites: a key gives each character a colour
// ramp and a level, "." is clear, and the sprite casts a shadow.
#include <map>

#include "scenery.h"
#include "source_file.h"
#include "tags.h"

namespace zelk::datagen {
namespace {

struct Sprite {
  struct Ink {
    std::string ramp;
    double level;
  };
  std::map<char, Ink> keys;
  int shadowX = 2, shadowY = 2;
  std::vector<std::string> rows;
};

Sprite ReadSprite(const std::filesystem::path& file) {
  const SourceFile source = SourceFile::Read(file);
  Sprite sprite;
  bool art = false;
  for (const SourceLine& line : source.all) {
    if (art) {
      if (!line.raw.empty()) sprite.rows.push_back(line.raw);
      continue;
    }
    if (line.words.empty()) continue;
    if (line.Word(0) == "key") {
      line.Expect(4, 4);
      if (line.Word(1).size() != 1) line.Fail("a key is one character");
      sprite.keys[line.Word(1)[0]] = {line.Word(2), line.Real(3)};
    } else if (line.Word(0) == "shadow") {
      line.Expect(3, 3);
      sprite.shadowX = line.Int(1);
      sprite.shadowY = line.Int(2);
    } else if (line.Word(0) == "art") {
      art = true;
    } else {
      line.Fail("unknown statement '" + line.Word(0) + "' (key, shadow, art)");
    }
  }
  for (const std::string& row : sprite.rows) {
    for (char ch : row) {
      if (ch != '.' && !sprite.keys.count(ch)) {
        throw DataError(file.filename().string() + ": the character '" + std::string(1, ch) + "' has no key");
      }
    }
  }
  return sprite;
}

// sprite NAME X Y: the picture NAME.txt with its top-left corner at X, Y.
void PaintSprite(SceneryContext& c, const SourceLine& line) {
  line.Expect(4, 4);
  const Sprite sprite = ReadSprite(c.sprites / (line.Word(1) + ".txt"));
  const int x0 = line.Int(2), y0 = line.Int(3);
  const auto solid = [&](int x, int y) {
    return y >= 0 && y < static_cast<int>(sprite.rows.size()) && x >= 0 &&
           x < static_cast<int>(sprite.rows[y].size()) && sprite.rows[y][x] != '.';
  };
  for (int y = 0; y < static_cast<int>(sprite.rows.size()) + sprite.shadowY; ++y) {
    for (int x = 0; x < static_cast<int>(sprite.rows[0].size()) + sprite.shadowX + 8; ++x) {
      if (!solid(x, y) && solid(x - sprite.shadowX, y - sprite.shadowY)) ShadeGround(c.canvas, x0 + x, y0 + y, -0.3);
    }
  }
  for (int y = 0; y < static_cast<int>(sprite.rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(sprite.rows[y].size()); ++x) {
      if (!solid(x, y)) continue;
      const Sprite::Ink& ink = sprite.keys.at(sprite.rows[y][x]);
      PutOffRoad(c.canvas, x0 + x, y0 + y, c.palette.Get(ink.ramp), ink.level, TAG_OBJECT);
    }
  }
}

}  // namespace

void AddSpriteScenery(std::map<std::string, SceneryKind>& kinds) { kinds["sprite"] = {false, PaintSprite}; }

}  // namespace zelk::datagen
