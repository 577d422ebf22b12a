/*
 * Reads a track's statements into a TrackSource, in whatever order they come, and checks the whole
 * once the last line is read. Errors within one statement are reported at its line, while missing
 * or conflicting parts are reported at the end. Statements it does not know are passed on as
 * scenery in file order, so a misspelt word is not refused here.
 */
#include "track_source.h"

namespace zelk::datagen {
namespace {

// Reads the third word, so the caller must have checked the word count first, as ReadStyle does.
bool OnOff(const SourceLine& line) {
  const std::string& w = line.Word(2);
  if (w != "on" && w != "off") line.Fail("'" + line.Word(1) + "' is on or off");
  return w == "on";
}

// style WHAT VALUE: kerbs, lines, grid, stones on/off; kerbstripe, kerbreach,
// trapdepth in pixels; specks, the share of grains in the asphalt.
void ReadStyle(const SourceLine& line, RoadStyle& style) {
  line.Expect(3, 3);
  const std::string& what = line.Word(1);
  if (what == "kerbs") {
    style.kerbs = OnOff(line);
  } else if (what == "lines") {
    style.edgeLines = OnOff(line);
  } else if (what == "grid") {
    style.gridBoxes = OnOff(line);
  } else if (what == "stones") {
    style.stones = OnOff(line);
  } else if (what == "kerbstripe") {
    style.kerbStripe = line.Real(2);
  } else if (what == "kerbreach") {
    style.kerbReach = line.Real(2);
  } else if (what == "trapdepth") {
    style.trapDepth = line.Real(2);
  } else if (what == "specks") {
    style.specks = line.Real(2);
  } else {
    line.Fail("a style is kerbs, lines, grid, stones, kerbstripe, kerbreach, trapdepth or specks");
  }
}

// finish|checkpoint X Y TOP BOTTOM
LineSpot ReadLineSpot(const SourceLine& line) {
  if (line.words.size() != 5) line.Fail("a line is: " + line.Word(0) + " X Y TOP BOTTOM");
  // Carries the statement's place along, so that MakeLine can name it when the line does not fit
  // the painted road.
  LineSpot spot{line.Int(1), line.Int(2), line.Int(3), line.Int(4), line.where};
  // Only the order of the rows can be tested here, and equal rows pass. Whether the ends clear the
  // road is known only once the picture is painted, in MakeLine.
  if (spot.top > spot.y || spot.bottom < spot.y)
    line.Fail("the line must run from above its row on the road to below it");
  return spot;
}

}  // namespace

TrackSource TrackSource::Read(const std::filesystem::path& file) {
  const SourceFile source = SourceFile::Read(file);
  TrackSource track;
  // Needed because an unread LineSpot is all zeros and cannot be told from a real one by its
  // numbers.
  bool haveFinish = false;
  for (const SourceLine& line : source.lines) {
    const std::string& what = line.Word(0);
    if (what == "name") {
      track.name = line.Rest(1);
    } else if (what == "file") {
      line.Expect(2, 2);
      track.fileName = line.Word(1);
    } else if (what == "palette") {
      line.Expect(2, 2);
      // Relative to the folder of the track's source, not to the working directory; sprites below
      // works the same way.
      track.palette = file.parent_path() / line.Word(1);
    } else if (what == "sprites") {
      line.Expect(2, 2);
      track.sprites = file.parent_path() / line.Word(1);
    } else if (what == "style") {
      ReadStyle(line, track.style);
    } else if (what == "seed") {
      line.Expect(2, 2);
      track.seed = static_cast<uint32_t>(line.Int(1));
    } else if (what == "width") {
      line.Expect(2, 2);
      track.width = line.Real(1);
      if (track.width < 22) line.Fail("the road must be at least 22 pixels wide");
    } else if (what == "corner") {
      // corner X Y RADIUS [trap] [nokerbs]
      if (line.words.size() < 4) line.Fail("a corner is: corner X Y RADIUS [trap] [nokerbs]");
      Corner c{line.Real(1), line.Real(2), line.Real(3), false, false, line.where};
      // Words 0 to 3 are the statement's name and its three numbers; the flags after them may come
      // in either order.
      for (size_t i = 4; i < line.words.size(); ++i) {
        if (line.words[i] == "trap") {
          c.gravelTrap = true;
        } else if (line.words[i] == "nokerbs") {
          c.noKerbs = true;
        } else {
          line.Fail("unknown corner flag '" + line.words[i] + "'");
        }
      }
      track.corners.push_back(c);
    } else if (what == "start") {
      line.Expect(3, 3);
      track.starts.push_back({line.Int(1), line.Int(2)});
    } else if (what == "finish") {
      track.finish = ReadLineSpot(line);
      haveFinish = true;
    } else if (what == "checkpoint") {
      track.checkpoints.push_back(ReadLineSpot(line));
    } else {
      track.scenery.push_back(line);
    }
  }
  const std::string name = file.filename().string();
  if (track.fileName.empty() || track.palette.empty()) {
    throw DataError(name + ": a track needs its file and palette");
  }
  // Checked after the loop because the width may be given after the corners. A width of 24 needs a
  // radius of at least 12 + 3 = 15.
  for (const Corner& c : track.corners) {
    if (c.radius < track.width / 2 + 3)
      throw DataError(c.where + ": the radius is too tight for the road's width");
  }
  // The order of the start statements matters: MakeTrackData gives the first to car 1 and the
  // second to car 2.
  if (track.starts.size() != 2)
    throw DataError(name + ": a track has two start positions, car 1's then car 2's");
  if (!haveFinish) throw DataError(name + ": a track needs its finish line");
  if (track.checkpoints.size() < 2 || track.checkpoints.size() > 4) {
    throw DataError(name + ": a track has two to four checkpoints");
  }
  return track;
}

}  // namespace zelk::datagen
