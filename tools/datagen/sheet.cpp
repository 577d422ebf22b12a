/*
 * Builds the sheet of start lights from one character grid and a list of lamp states. The reader
 * fills a table of fixed colours, a table of colours that depend on a lamp, and the grid, then
 * checks them all. The painter repeats the grid once for each image and relies on those checks for
 * its indexing.
 */
#include "sheet.h"

#include <map>
#include <vector>

#include "palette.h"
#include "source_file.h"

namespace zelk::datagen {
namespace {

// The values index the three colours of a ring, so their order must match the ring statement: off,
// red, green.
enum class Lamp { OFF, RED, GREEN };

struct LightArt {
  std::map<char, uint8_t> keys;
  std::map<char, std::array<uint8_t, 3>> rings;  // off, red, green
  std::vector<std::array<Lamp, 3>> images;
  std::vector<std::string> rows;
};

Lamp ReadLamp(const SourceLine& line, size_t i) {
  const std::string& w = line.Word(i);
  if (w == "off") return Lamp::OFF;
  if (w == "red") return Lamp::RED;
  if (w == "green") return Lamp::GREEN;
  line.Fail("a lamp is off, red or green");
}

char ReadChar(const SourceLine& line) {
  if (line.Word(1).size() != 1) line.Fail("a key is one character");
  return line.Word(1)[0];
}

LightArt ReadLight(const std::filesystem::path& file, const Palette& palette) {
  const SourceFile source = SourceFile::Read(file);
  LightArt art;
  bool inArt = false;
  for (const SourceLine& line : source.all) {
    // After the art statement every line that is not empty is a picture row, taken raw. A "#" is
    // then an ordinary character, and a trailing comment would make the row too long.
    if (inArt) {
      if (!line.raw.empty()) art.rows.push_back(line.raw);
      continue;
    }
    if (line.words.empty()) continue;
    const std::string& what = line.Word(0);
    if (what == "key") {
      line.Expect(3, 3);
      art.keys[ReadChar(line)] = palette.Index(line.Word(2));
    } else if (what == "ring") {
      line.Expect(5, 5);
      art.rings[ReadChar(line)] = {palette.Index(line.Word(2)), palette.Index(line.Word(3)),
                                   palette.Index(line.Word(4))};
    } else if (what == "image") {
      line.Expect(4, 4);
      art.images.push_back({ReadLamp(line, 1), ReadLamp(line, 2), ReadLamp(line, 3)});
    } else if (what == "art") {
      inArt = true;
    } else {
      line.Fail("unknown statement '" + what + "' (key, ring, image, art)");
    }
  }
  const std::string name = file.filename().string();
  // PaintSheet indexes images and rows by these fixed sizes without testing, so a wrong count has
  // to stop here.
  if (art.images.size() != LIGHT_IMAGES) throw DataError(name + ": the light has four images");
  if (art.rows.size() != LIGHT_HEIGHT) throw DataError(name + ": the light's picture has 48 rows");
  for (const std::string& row : art.rows) {
    if (row.size() != LIGHT_WIDTH)
      throw DataError(name + ": every row of the light's picture has 30 characters");
    for (char ch : row) {
      // Checking every character now means the ring lookup in PaintSheet cannot miss.
      if (!art.keys.count(ch) && !art.rings.count(ch)) {
        throw DataError(name + ": the character '" + std::string(1, ch) + "' has no key or ring");
      }
    }
  }
  return art;
}

}  // namespace

Picture PaintSheet(const std::filesystem::path& folder) {
  const Palette palette = Palette::Read(folder / "sheet.pal");
  const LightArt art = ReadLight(folder / "start_light.txt", palette);
  Picture sheet;
  sheet.palette = palette.Colours();
  for (int image = 0; image < LIGHT_IMAGES; ++image) {
    for (int y = 0; y < LIGHT_HEIGHT; ++y) {
      // Splits the height into three equal bands, one for each lamp: of 48 rows, 0 to 15 give lamp
      // 0, 16 to 31 lamp 1 and 32 to 47 lamp 2.
      const int lamp = y * 3 / LIGHT_HEIGHT;
      for (int x = 0; x < LIGHT_WIDTH; ++x) {
        const char ch = art.rows[y][x];
        uint8_t index;
        // A character with both a key and a ring is drawn with its key.
        if (const auto key = art.keys.find(ch); key != art.keys.end()) {
          index = key->second;
        } else {
          index = art.rings.at(ch)[static_cast<int>(art.images[image][lamp])];
        }
        // The images stand side by side: at 30 columns each, image 2 fills columns 60 to 89.
        sheet.Set(image * LIGHT_WIDTH + x, y, index);
      }
    }
  }
  return sheet;
}

}  // namespace zelk::datagen
