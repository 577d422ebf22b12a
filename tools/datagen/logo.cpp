/*
 * Parses the logo's text source into words and letter outlines, then rasterises them onto the
 * canvas. Painting first measures the whole line in letter units to centre it, then fills a
 * screen-sized mask with the number of the word covering each pixel. Two passes over that mask
 * follow: edge and shadow outside the letters, bevelled chrome inside. Both look at neighbouring
 * pixels, so the mask must be complete before either starts.
 */
#include "logo.h"

#include <cmath>
#include <map>

#include "source_file.h"

namespace zelk::datagen {
namespace {

struct Letter {
  double width = 0;
  std::vector<std::vector<Point>> paths;
};

struct Word {
  std::string text;
  std::string chrome;
};

struct Logo {
  // These values hold when the source leaves a statement out. gap and blank are in letter units,
  // top is in pixels, and slant is pixels sideways per pixel of height.
  double unit = 3, slant = 0.25, top = 8, gap = 1, blank = 4;
  std::vector<Word> words;
  std::map<char, Letter> letters;
};

Logo ReadLogo(const std::filesystem::path& file) {
  const SourceFile source = SourceFile::Read(file);
  Logo logo;
  // Paths go to the letter statement before them. The pointer stays good as letters are added,
  // because inserting into a std::map moves no existing element.
  Letter* current = nullptr;
  for (const SourceLine& line : source.lines) {
    const std::string& what = line.Word(0);
    if (what == "unit") {
      logo.unit = line.Real(1);
    } else if (what == "slant") {
      logo.slant = line.Real(1);
    } else if (what == "top") {
      logo.top = line.Real(1);
    } else if (what == "gap") {
      logo.gap = line.Real(1);
    } else if (what == "blank") {
      logo.blank = line.Real(1);
    } else if (what == "word") {
      line.Expect(3, 3);
      logo.words.push_back({line.Word(1), line.Word(2)});
    } else if (what == "letter") {
      line.Expect(3, 3);
      if (line.Word(1).size() != 1) line.Fail("a letter is one character");
      current = &logo.letters[line.Word(1)[0]];
      current->width = line.Real(2);
    } else if (what == "path") {
      if (!current) line.Fail("a path belongs to a letter");
      // The keyword and its X Y pairs make an odd number of words, and three points need at least
      // 1 + 6 = 7.
      if (line.words.size() < 7 || line.words.size() % 2 == 0)
        line.Fail("a path is three or more X Y points");
      std::vector<Point> path;
      for (size_t i = 1; i + 1 < line.words.size(); i += 2) path.push_back({line.Real(i), line.Real(i + 1)});
      current->paths.push_back(path);
    } else {
      line.Fail("unknown statement '" + what + "'");
    }
  }
  // Checked after the whole file is read, so a word may come before its letters. PaintLogo relies
  // on this when it looks letters up with at().
  for (const Word& w : logo.words) {
    for (char ch : w.text) {
      if (!logo.letters.count(ch))
        throw DataError(file.filename().string() + ": no letter " + std::string(1, ch));
    }
  }
  return logo;
}

// Even-odd test of a point against all outlines of a letter.
bool InsideLetter(const Letter& letter, double x, double y) {
  // Each edge crossed to the right of the point flips the answer, so a path drawn inside another
  // cuts a hole, whichever way it winds.
  bool inside = false;
  for (const auto& path : letter.paths) {
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
      const Point& a = path[i];
      const Point& b = path[j];
      // The two strict comparisons count a corner shared by two edges once and skip level edges,
      // so the division never meets b.y == a.y.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

constexpr double kLetterHeight = 10;

}  // namespace

void PaintLogo(Canvas& canvas, const Palette& palette, const std::filesystem::path& file) {
  const Logo logo = ReadLogo(file);
  // Which chrome each pixel is cast in: 0 none, else 1 + the word's number.
  std::vector<int> mask(SCREEN_BYTES, 0);
  double units = 0;
  for (size_t w = 0; w < logo.words.size(); ++w) {
    if (w > 0) units += logo.blank;
    for (size_t i = 0; i < logo.words[w].text.size(); ++i) {
      if (i > 0) units += logo.gap;
      units += logo.letters.at(logo.words[w].text[i]).width;
    }
  }
  const double height = kLetterHeight * logo.unit;
  // The lean takes up width too: with unit 3 and slant 0.25 the letters are 30 pixels high and the
  // line needs 7.5 pixels more.
  const double left = (SCREEN_WIDTH - units * logo.unit - height * logo.slant) / 2;
  double at = 0;
  for (size_t w = 0; w < logo.words.size(); ++w) {
    if (w > 0) at += logo.blank;
    for (size_t i = 0; i < logo.words[w].text.size(); ++i) {
      if (i > 0) at += logo.gap;
      const Letter& letter = logo.letters.at(logo.words[w].text[i]);
      for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const double ly = (y + 0.5 - logo.top) / logo.unit;
        if (ly < 0 || ly > kLetterHeight) continue;
        // Rows shift right by their height above the baseline. With the same numbers the top row
        // moves 29.5 * 0.25 = 7.375 pixels and the bottom row almost none.
        const double lean = (logo.top + height - (y + 0.5)) * logo.slant;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
          const double lx = (x + 0.5 - left - lean) / logo.unit - at;
          // Outlines may overhang their letter's width by half a unit on either side; anything
          // further out is cut off.
          if (lx < -0.5 || lx > letter.width + 0.5) continue;
          if (InsideLetter(letter, lx, ly)) mask[y * SCREEN_WIDTH + x] = static_cast<int>(w) + 1;
        }
      }
      at += letter.width;
    }
  }
  const auto inMask = [&](int x, int y) { return Canvas::Inside(x, y) && mask[y * SCREEN_WIDTH + x] != 0; };
  const Ramp& shade = palette.Get("logo-shade");
  const Ramp& edge = palette.Get("logo-edge");
  // The drop shadow, then a dark edge all round.
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (inMask(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) near = near || inMask(x + dx, y + dy);
      }
      if (near) {
        // Pixels with a letter directly below or to the right get the strong level, so the edge is
        // lit on its upper left side like the bevel.
        canvas.Paint(x, y, edge, inMask(x, y + 1) || inMask(x + 1, y) ? 1.0 : 0.4);
      } else if (inMask(x - 3, y - 3) || inMask(x - 2, y - 2)) {
        canvas.Paint(x, y, shade, 0.3);
      }
    }
  }
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const int m = mask[y * SCREEN_WIDTH + x];
      if (m == 0) continue;
      const std::string& chrome = logo.words[m - 1].chrome;
      const double t = (y + 0.5 - logo.top) / height;
      double level;
      const Ramp* ramp;
      // The level climbs from 0.1 to 1.0 over the upper part, then starts again from 0 on the
      // other ramp, which makes a hard horizon just below the middle. At t = 0.26 it is 0.1 + 0.9
      // * 0.5 = 0.55.
      if (t < 0.52) {
        ramp = &palette.Get("chrome-" + chrome + "-top");
        level = 0.1 + 0.9 * t / 0.52;
      } else {
        ramp = &palette.Get("chrome-" + chrome + "-low");
        level = (t - 0.52) / 0.48;
      }
      // Bevel: lit from above and from the left.
      if (!inMask(x, y - 1)) level += 0.35;
      if (!inMask(x, y + 1)) level -= 0.3;
      if (!inMask(x - 1, y)) level += 0.12;
      if (!inMask(x + 1, y)) level -= 0.15;
      canvas.Paint(x, y, *ramp, level);
    }
  }
}

}  // namespace zelk::datagen
