/*
 * Loads palette text line by line into 256 colour slots and a table of names, with included files
 * read into the same object. Define does the writing of slots and refuses a second write to an
 * index, even from another file. Names are looser: a later line simply replaces an earlier one of
 * the same name.
 */
#include "palette.h"

#include <algorithm>

#include "source_file.h"

namespace zelk::datagen {
namespace {

// The range is checked before narrowing; otherwise 300 would wrap to 44 and pass.
uint8_t Level(const SourceLine& line, size_t i) {
  const int v = line.Int(i);
  if (v < 0 || v > 63) line.Fail("colour levels are 0..63, not " + std::to_string(v));
  return static_cast<uint8_t>(v);
}

Rgb ReadRgb(const SourceLine& line, size_t i) {
  return Rgb{Level(line, i), Level(line, i + 1), Level(line, i + 2)};
}

int ReadIndex(const SourceLine& line, size_t i) {
  const int v = line.Int(i);
  if (v < 0 || v > 255) line.Fail("palette indices are 0..255, not " + std::to_string(v));
  return v;
}

// Rounded linear blend of two levels, a at step 0 and b at step n.
uint8_t Blend(uint8_t a, uint8_t b, int k, int n) {
  // Adding n / 2 rounds to nearest: halfway from 10 to 13 with n = 2 is (10 + 13 + 1) / 2 = 12.
  return static_cast<uint8_t>((a * (n - k) + b * k + n / 2) / n);
}

}  // namespace

// A ramp of 4 from index 20 gives 23 for step 9 and 20 for step -1.
uint8_t Ramp::Step(int k) const { return static_cast<uint8_t>(first + std::clamp(k, 0, count - 1)); }

Palette Palette::Read(const std::filesystem::path& file) {
  Palette palette;
  // Only the top file's name is kept, so Get names that file even when the missing colour belongs
  // in an include.
  palette.source_ = file.filename().string();
  palette.Load(file, 0);
  return palette;
}

const Ramp& Palette::Get(const std::string& name) const {
  const auto it = names_.find(name);
  if (it == names_.end()) throw DataError(source_ + ": no colour or ramp named '" + name + "'");
  return it->second;
}

void Palette::Define(const std::string& where, int index, Rgb colour) {
  if (defined_[index]) throw DataError(where + ": index " + std::to_string(index) + " is given twice");
  defined_[index] = true;
  rgb_[index] = colour;
}

void Palette::Load(const std::filesystem::path& file, int depth) {
  // Stops a file that includes itself. The top file has depth 0, so eight nested levels load and
  // the ninth throws.
  if (depth > 8) throw DataError(file.string() + ": includes nest too deep");
  const SourceFile source = SourceFile::Read(file);
  for (const SourceLine& line : source.lines) {
    const std::string& what = line.Word(0);
    if (what == "include") {
      line.Expect(2, 2);
      Load(file.parent_path() / line.Word(1), depth + 1);
    } else if (what == "colour") {
      // colour NAME INDEX R G B
      line.Expect(6, 6);
      const int index = ReadIndex(line, 2);
      Define(line.where, index, ReadRgb(line, 3));
      // A single colour is stored as a ramp of one step, so Get and Index treat both alike.
      names_[line.Word(1)] = Ramp{index, 1};
    } else if (what == "ramp") {
      // ramp NAME FIRST LAST  R G B  R G B ...   (stops spread evenly)
      if (line.words.size() < 10 || (line.words.size() - 4) % 3 != 0) {
        // The four leading words and two stops of three levels make the minimum of 10.
        line.Fail("a ramp is: ramp NAME FIRST LAST and two or more R G B stops");
      }
      const int first = ReadIndex(line, 2);
      const int last = ReadIndex(line, 3);
      if (last < first) line.Fail("a ramp runs from its first index up to its last");
      const int stops = static_cast<int>(line.words.size() - 4) / 3;
      const int count = last - first + 1;
      for (int k = 0; k < count; ++k) {
        // Position of step k among the stops, in units of 1/(count-1).
        const int span = std::max(count - 1, 1);
        const int scaled = k * (stops - 1);
        // The cap lets the last step end on the last stop instead of looking for one beyond it.
        // With 5 steps and 3 stops, k = 3 gives scaled 6, segment 1 and within 2 of 4, halfway
        // between the last two stops; k = 4 gives 8 / 4 = 2, capped to 1, and within 4 of 4, the
        // last stop itself.
        const int seg = std::min(scaled / span, stops - 2);
        const int within = scaled - seg * span;
        const Rgb a = ReadRgb(line, 4 + 3 * seg);
        const Rgb b = ReadRgb(line, 7 + 3 * seg);
        Define(
            line.where, first + k,
            Rgb{Blend(a.r, b.r, within, span), Blend(a.g, b.g, within, span), Blend(a.b, b.b, within, span)});
      }
      names_[line.Word(1)] = Ramp{first, count};
    } else if (what == "name") {
      // name NAME FIRST LAST: a name for indices given elsewhere
      line.Expect(4, 4);
      const int first = ReadIndex(line, 2);
      const int last = ReadIndex(line, 3);
      if (last < first) line.Fail("a range runs from its first index up to its last");
      // Writes no colours, so the range may overlap other names and may come before the lines that
      // define its indices.
      names_[line.Word(1)] = Ramp{first, last - first + 1};
    } else {
      line.Fail("unknown statement '" + what + "' (include, colour, ramp, name)");
    }
  }
}

}  // namespace zelk::datagen
