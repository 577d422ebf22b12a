#include "race/race_display.h"
#include "race/race_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "screen_reader.h"

namespace zelk {
namespace {

using testing::ReadText;

constexpr uint8_t LABEL = 15;
constexpr uint8_t VALUE = 9;

class RaceDisplayTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // A track whose bottom rows are a pattern that the text colours never
    // take, and a screen full of something else.
    background_.assign(gfx::TRACK_FILE_SIZE, 0);
    for (int i = 0; i < 64000; ++i) background_[i] = static_cast<uint8_t>(100 + (i * 7) % 50);
    gfx::BackgroundBuffer = background_.data();
    std::memset(gfx::Screen(), 77, gfx::SCREEN_BYTES);
    core::gameSettings = core::GameSettings{};
    race_ = race::RaceState{};
  }
  void TearDown() override {
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  const uint8_t* Shown() const { return gfx::Screen(); }
  std::string Read(int x, uint8_t colour, int cells) const {
    return ReadText(Shown(), x, 192, colour, cells);
  }

  std::vector<uint8_t> background_;
  race::RaceState race_;
};

TEST_F(RaceDisplayTest, OnePlayerStrip) {
  race_.twoCars = false;
  race_.laps = 3;
  race_.cars[1].lapCount = 1;
  race_.cars[1].speed = 1.0;
  race_.cars[2].lapCount = 2;  // not racing: never shown
  race_.cars[2].speed = 2.0;
  race_.clock = 987;
  race::DrawRaceDisplay(race_);
  EXPECT_EQ(Read(0, LABEL, 6), "LAP: /");
  EXPECT_EQ(Read(28, VALUE, 1), "2");
  EXPECT_EQ(Read(41, VALUE, 1), "3");
  EXPECT_EQ(Read(60, LABEL, 4), "MPH:");
  EXPECT_EQ(Read(88, VALUE, 3), "33");
  EXPECT_EQ(Read(120, LABEL, 5), "TIME:");
  EXPECT_EQ(Read(160, VALUE, 8), "9.87");
  // The car 2 side shows the track picture, and so does every pixel of the
  // strip that no text covers; the rows above the strip are not touched.
  for (int y = 192; y < 200; ++y) {
    for (int x = 200; x < 320; ++x)
      ASSERT_EQ(Shown()[y * 320 + x], background_[y * 320 + x]) << x << "," << y;
  }
  for (int y = 192; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t p = Shown()[y * 320 + x];
      ASSERT_TRUE(p == background_[y * 320 + x] || p == LABEL || p == VALUE || p == 1) << x << "," << y;
    }
  }
  for (int i = 0; i < 192 * 320; ++i) ASSERT_EQ(Shown()[i], 77);
}

TEST_F(RaceDisplayTest, TwoPlayerStrip) {
  race_.twoCars = true;
  race_.laps = 9;
  race_.cars[1].lapCount = 9;  // finished: shows the laps, not one more
  race_.cars[1].speed = -0.5;
  race_.cars[2].lapCount = 0;
  race_.cars[2].speed = 2.51;
  race_.clock = 6125;
  race::DrawRaceDisplay(race_);
  EXPECT_EQ(Read(0, LABEL, 6), "LAP: /");
  EXPECT_EQ(Read(28, VALUE, 1), "9");
  EXPECT_EQ(Read(41, VALUE, 1), "9");
  EXPECT_EQ(Read(60, LABEL, 4), "MPH:");
  EXPECT_EQ(Read(88, VALUE, 3), "16");
  EXPECT_EQ(Read(120, LABEL, 5), "TIME:");
  EXPECT_EQ(Read(160, VALUE, 8), "61.25");
  EXPECT_EQ(Read(210, LABEL, 4), "MPH:");
  EXPECT_EQ(Read(238, VALUE, 3), "83");
  EXPECT_EQ(Read(265, LABEL, 6), "LAP: /");
  EXPECT_EQ(Read(293, VALUE, 1), "1");
  EXPECT_EQ(Read(306, VALUE, 1), "9");
}

TEST_F(RaceDisplayTest, TheClockBeforeTheStartAndLongAfter) {
  race::DrawRaceDisplay(race_);
  EXPECT_EQ(Read(160, VALUE, 8), "0.00");
  EXPECT_EQ(Read(28, VALUE, 1), "0");  // behind the line: lap 0
  race_.clock = 70000;             // beyond 16 bits: the clock does not wrap
  race::DrawRaceDisplay(race_);
  EXPECT_EQ(Read(160, VALUE, 8), "700.00");
}

TEST(RaceDisplayValuesTest, LapNumber) {
  struct Case {
    int lapCount, laps, shown;
  };
  const Case cases[] = {{-1, 3, 0}, {0, 3, 1}, {2, 3, 3}, {3, 3, 3},
                        {4, 3, 5},  {5, 6, 6}, {6, 6, 6}, {9, 9, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(race::DisplayedLap(c.lapCount, c.laps), c.shown) << c.lapCount << " of " << c.laps;
  }
}

TEST(RaceDisplayValuesTest, SpeedFigure) {
  struct Case {
    double speed;
    int figure;
  };
  // Round halves to the even figure: 0.5 * 33 = 16.5 shows 16, 2.5 * 33 = 82.5 shows 82.
  const Case cases[] = {{0.0, 0},   {0.5, 16},  {-0.5, 16},  {1.0, 33}, {-1.0, 33}, {2.5, 82},
                        {-2.5, 82}, {2.51, 83}, {-1.02, 34}, {0.01, 0}, {0.05, 2}};
  for (const Case& c : cases) EXPECT_EQ(race::SpeedFigure(c.speed), c.figure) << "speed " << c.speed;
}

}  // namespace
}  // namespace zelk
