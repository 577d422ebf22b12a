// The five data files have the layout the game reads, and the generator
// makes them the same, byte for byte, every time it runs.
#include <cstdlib>

#include "data_files.h"

namespace zelk::testing {
namespace {

// Checks the generated data files from two sides: the copies the build wrote, loaded through
// GameFile, and fresh runs of zelk-datagen into temporary folders. The table of names and sizes
// below serves both the layout test and the repeat test. The last test feeds the generator damaged
// copies of the track sources and reads its standard error. The source folder itself is only read
// or copied from, so the tests do not depend on their order.
struct Expected {
  const char* name;
  size_t size;
};
const Expected kFiles[] = {{"ZELKburn.bin", PICTURE_SIZE},
                           {"gfx.bin", PICTURE_SIZE},
                           {"bana1.lev", TRACK_SIZE},
                           {"bana2.lev", TRACK_SIZE},
                           {"bana3.lev", TRACK_SIZE}};

TEST(DataFiles, EachHasItsSizeAndSixBitPalette) {
  for (const Expected& e : kFiles) {
    const GameFile file = GameFile::Load(e.name);
    // The size has to be settled first, because the loop below indexes the bytes without a bounds
    // check.
    ASSERT_EQ(file.bytes.size(), e.size) << e.name;
    for (int i = 64000; i < PICTURE_SIZE; ++i)
      ASSERT_LE(file.bytes[i], 63) << e.name << " palette byte " << i - 64000;
  }
}

TEST(DataFiles, TrackDataFieldsAreInRange) {
  for (const char* name : TRACK_FILES) {
    const GameFile track = GameFile::Load(name);
    ASSERT_EQ(track.bytes.size(), static_cast<size_t>(TRACK_SIZE));
    // The count is read as signed, so a word of 0xFFFF arrives as -1 and fails the lower bound.
    const int count = track.CheckpointCount();
    EXPECT_GE(count, 2) << name;
    EXPECT_LE(count, 4) << name;
    // Bytes 10 to 15 are the three words between the count at 8 and the finish line at 16.
    for (int offset = 10; offset < 16; ++offset)
      EXPECT_EQ(track.bytes[64768 + offset], 0) << name << " reserved";
    for (int i = count + 1; i <= 4; ++i) {
      const Line unused = track.LineAt(i);
      // Words are read unsigned, so a sum of 0 means that all three are 0. With a count of 2 this
      // covers checkpoints 3 and 4, at offsets 34 and 40.
      EXPECT_EQ(unused.x + unused.top + unused.bottom, 0) << name << " unused checkpoint " << i;
    }
    for (int car = 1; car <= 2; ++car) {
      EXPECT_LT(track.StartX(car), W) << name;
      EXPECT_LT(track.StartY(car), H) << name;
    }
    // Lines() starts with the finish line, so it is held to the same limits as the checkpoints in
    // use. No test against 0 is needed, as the words cannot be negative.
    for (const Line& line : track.Lines()) {
      EXPECT_LT(line.x, W) << name;
      EXPECT_LE(line.top, line.bottom) << name;
      EXPECT_LT(line.bottom, H) << name;
    }
  }
}

TEST(DataFiles, GeneratorRepeatsItselfExactly) {
  TempDir dir;
  const std::filesystem::path generator = GameDataDir() / "zelk-datagen";
  ASSERT_TRUE(std::filesystem::exists(generator)) << generator;
  for (const char* run : {"first", "second"}) {
    const std::string command = "'" + generator.string() + "' --data '" + std::string(ZELK_SOURCE_DIR) +
                                "/data' --out '" + (dir.Path() / run).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const Expected& e : kFiles) {
    const auto first = ReadBytes(dir.Path() / "first" / e.name);
    const auto second = ReadBytes(dir.Path() / "second" / e.name);
    // ReadBytes returns an empty vector for a file it cannot open, and two missing files would
    // compare equal without this check.
    ASSERT_EQ(first.size(), e.size) << e.name;
    EXPECT_TRUE(first == second) << e.name << " differs between two runs";
    // Ties both runs to the files the other tests load, so those results hold for what the
    // generator makes now.
    EXPECT_TRUE(first == GameFile::Load(e.name).bytes) << e.name << " differs from the build's copy";
  }
}

// A mistake in a source stops the generator with the file, the line and
// what is wrong.
TEST(DataFiles, GeneratorNamesTheLineOfABadSource) {
  struct Mistake {
    // An entry swaps the text in `instead` for `wrote`; an empty `instead` means that `wrote` is
    // added at the end of the source. The text must match the source exactly, double spaces and
    // line end included.
    const char* wrote;    // in the track's source
    const char* instead;  // of this
    const char* says;
    const char* track = "kaldmora.trk";
  };
  const Mistake mistakes[] = {
      {"corner 10 10\n", "", "kaldmora.trk:"},
      {"finish 150 36\n", "finish 150 36  0 64\n", "a line is: finish X Y TOP BOTTOM"},
      {"finish 150 36  30 64\n", "finish 150 36  0 64\n", "the line ends on the road"},
      {"checkpoint 250 168  139 178\n", "checkpoint 250 168  139 199\n", "the line ends on the road"},
      {"finish 150 36  0 110\n", "finish 150 36  0 64\n", "the line reaches another stretch of road"},
      {"checkpoint 155 112  113 140\n", "checkpoint 155 112  83 140\n", "the line must run from above"},
      {"checkpoint 70 100  90 110\n", "checkpoint 70 168  139 199\n", "is not on the road"},
      // Across the turf between two stretches, a row onto the other road.
      {"finish 134 168  142 199\n", "finish 134 168  143 199\n", "the line reaches another stretch of road",
       "treskoga.trk"},
      {"checkpoint 100 129  109 154\n", "checkpoint 100 129  109 153\n",
       "the line reaches another stretch of road", "treskoga.trk"},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.wrote);
    // Every mistake gets its own copy of the sources, so an earlier one cannot cause the error
    // looked for here.
    TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    std::filesystem::copy(std::string(ZELK_SOURCE_DIR) + "/data", data,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path source = data / "tracks" / m.track;
    const std::vector<uint8_t> bytes = ReadBytes(source);
    std::string text(bytes.begin(), bytes.end());
    // Searching for an empty string would match at position 0 and put the line at the top, hence
    // the separate case.
    if (*m.instead == 0) {
      text += m.wrote;
    } else {
      const size_t at = text.find(m.instead);
      // If the source no longer holds this line, the test stops here instead of running the
      // generator on unchanged data.
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string(m.instead).size(), m.wrote);
    }
    // The temporary stream is closed at the end of this statement, so the whole text is written
    // before the generator starts.
    std::ofstream(source, std::ios::trunc) << text;
    const std::string command = "'" + (GameDataDir() / "zelk-datagen").string() + "' --data '" +
                                data.string() + "' --out '" + (dir.Path() / "out").string() + "' 2> '" +
                                (dir.Path() / "errors").string() + "'";
    EXPECT_NE(std::system(command.c_str()), 0);
    const auto errors = ReadBytes(dir.Path() / "errors");
    const std::string said(errors.begin(), errors.end());
    EXPECT_NE(said.find(std::string(m.track) + ":"), std::string::npos) << said;
    EXPECT_NE(said.find(m.says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace zelk::testing
