// The track data behind the picture, and the car record's default keys.
#include "race/track_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/settings.h"
#include "gfx/buffers.h"
#include "race/car.h"

namespace zelk::race {
namespace {

// Builds track files in memory and checks what TrackDataOf makes of them, then checks that
// SetDefaultKeys fills both sets of driving keys. TrackFile stores its words low byte first from
// TRACK_DATA_OFFSET on and leaves the other bytes at 0xAA, so a test lists just the leading words
// it needs. The key test works on the global core::gameSettings and shares nothing with the track
// tests.
std::vector<uint8_t> TrackFile(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> file(gfx::TRACK_FILE_SIZE, 0xAA);
  for (size_t i = 0; i < words.size(); ++i) {
    file[gfx::TRACK_DATA_OFFSET + 2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    file[gfx::TRACK_DATA_OFFSET + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return file;
}

TEST(TrackDataTest, ReadsEveryFieldLittleEndian) {
  // starts, count, 3 reserved words, finish line, checkpoints 1..4
  const auto file = TrackFile({30, 90, 31,  110, 4,   0xBEEF, 0xDEAD, 0xFFFF, 60, 80, 130, 300,
                               20, 70, 200, 150, 190, 0x0102, 5,      6,      10, 40, 60});
  const TrackData trackData = TrackDataOf(file.data());
  EXPECT_EQ(trackData.car1StartX, 30);
  EXPECT_EQ(trackData.car1StartY, 90);
  EXPECT_EQ(trackData.car2StartX, 31);
  EXPECT_EQ(trackData.car2StartY, 110);
  EXPECT_EQ(trackData.checkpointCount, 4);
  EXPECT_EQ(trackData.finishLine.x, 60);
  EXPECT_EQ(trackData.finishLine.top, 80);
  EXPECT_EQ(trackData.finishLine.bottom, 130);
  EXPECT_EQ(trackData.checkpoints[1].x, 300);
  EXPECT_EQ(trackData.checkpoints[2].bottom, 190);
  // Checkpoint i starts at word 8 + 3 * i, so this is word 17. Its two bytes differ: swapped, they
  // would read as 0x0201.
  EXPECT_EQ(trackData.checkpoints[3].x, 0x0102);
  EXPECT_EQ(trackData.checkpoints[4].x, 10);
  EXPECT_EQ(trackData.checkpoints[4].top, 40);
  EXPECT_EQ(trackData.checkpoints[4].bottom, 60);
}

TEST(TrackDataTest, CountAboveFourIsFourAndStartsStayOnTheScreen) {
  TrackData trackData;
  struct Case {
    uint16_t count;
    int16_t expected;
  };
  // The count is read as signed and limited only from above: 0x7FFF gives 4, while 0xFFFE passes
  // through as -2.
  for (const Case c : {Case{7, 4}, Case{0x7FFF, 4}, Case{0, 0}, Case{0xFFFE, -2}, Case{3, 3}}) {
    trackData = TrackDataOf(TrackFile({0, 0, 0, 0, c.count}).data());
    EXPECT_EQ(trackData.checkpointCount, c.expected) << "count word " << c.count;
  }
  // A start of 65535 ends at 320, not at 0, so large start words count as far right rather than
  // negative.
  trackData = TrackDataOf(TrackFile({400, 250, 65535, 201}).data());
  EXPECT_EQ(trackData.car1StartX, 320);
  EXPECT_EQ(trackData.car1StartY, 200);
  EXPECT_EQ(trackData.car2StartX, 320);
  EXPECT_EQ(trackData.car2StartY, 200);
  trackData = TrackDataOf(TrackFile({320, 200, 0, 0}).data());
  EXPECT_EQ(trackData.car1StartX, 320);
  EXPECT_EQ(trackData.car1StartY, 200);
  EXPECT_EQ(trackData.car2StartX, 0);
}

TEST(CarRecordTest, DefaultKeys) {
  // The settings are global and may already hold the defaults; spoiling one key in each set shows
  // that the call really writes them.
  core::gameSettings.keys[1].left = core::gameSettings.keys[2].brake = 99;
  SetDefaultKeys();
  const uint16_t red[5] = {0x1F, 0x21, 0x1E, 0x2C, 0x2D};
  const uint16_t yellow[5] = {0x4B, 0x4D, 0x1D, 0x38, 0x50};
  for (int k = 1; k <= 2; ++k) {
    const core::DrivingKeys& c = core::gameSettings.keys[k];
    const uint16_t* want = k == 1 ? red : yellow;
    EXPECT_EQ(c.left, want[0]);
    EXPECT_EQ(c.right, want[1]);
    EXPECT_EQ(c.accelerate, want[2]);
    EXPECT_EQ(c.brake, want[3]);
    EXPECT_EQ(c.reverse, want[4]);
  }
}

}  // namespace
}  // namespace zelk::race
