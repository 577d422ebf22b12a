/*
 * Turns a text picture into a key table and rows of characters, then paints it through two
 * callbacks, so the same sprite can go onto different canvases. Read checks that each character
 * other than "." has a key, and DrawSprite relies on that when it looks up inks. Solid is the
 * shared test for both the shadow pass and the paint pass.
 */
#include "sprite.h"

#include <algorithm>

#include "source_file.h"

namespace zelk::datagen {

Sprite Sprite::Read(const std::filesystem::path& file) {
  const SourceFile source = SourceFile::Read(file);
  Sprite sprite;
  bool art = false;
  // After "art" each line is taken raw, so a row that happens to start with "key" is still
  // picture. Empty lines there are dropped and the rows below move up; a clear row needs at least
  // one ".".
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
  if (sprite.rows.empty()) throw DataError(file.filename().string() + ": the picture has no rows");
  // This waits until the whole file is read, and it is what lets DrawSprite call keys.at without a
  // missing key.
  for (const std::string& row : sprite.rows) {
    for (char ch : row) {
      if (ch != '.' && !sprite.keys.count(ch)) {
        throw DataError(file.filename().string() + ": the character '" + std::string(1, ch) + "' has no key");
      }
    }
  }
  return sprite;
}

bool Sprite::Solid(int x, int y) const {
  // The row is checked before rows[y] is touched. Rows may differ in length: a short one counts as
  // clear past its end.
  return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < static_cast<int>(rows[y].size()) &&
         rows[y][x] != '.';
}

void DrawSprite(const Sprite& sprite, int x0, int y0, const Palette& palette,
                const std::function<void(int, int)>& shade,
                const std::function<void(int, int, const Ramp&, double)>& put) {
  int width = 0;
  for (const std::string& row : sprite.rows) width = std::max(width, static_cast<int>(row.size()));
  const int height = static_cast<int>(sprite.rows.size());
  // The shadow is the picture moved by (shadowX, shadowY), so the loops run that much past the
  // grid. With the default 2, 2 a solid pixel at (0, 0) shades (2, 2), unless the sprite itself is
  // solid there. Each pixel is shaded at most once, however many solid pixels lie near it.
  for (int y = 0; y < height + sprite.shadowY; ++y) {
    for (int x = 0; x < width + sprite.shadowX; ++x) {
      if (!sprite.Solid(x, y) && sprite.Solid(x - sprite.shadowX, y - sprite.shadowY)) shade(x0 + x, y0 + y);
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < static_cast<int>(sprite.rows[y].size()); ++x) {
      if (!sprite.Solid(x, y)) continue;
      const Sprite::Ink& ink = sprite.keys.at(sprite.rows[y][x]);
      put(x0 + x, y0 + y, palette.Get(ink.ramp), ink.level);
    }
  }
}

}  // namespace zelk::datagen
