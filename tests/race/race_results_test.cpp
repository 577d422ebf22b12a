// The screens after a race, run in-process from a made-up race state: the
// branches whole races do not reach (a skipped race, the winner alone after
// Esc, a time equal to the tenth, a winner with a lap too many).
#include "race/race_results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "e2e_support.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_screen.h"
#include "race/car.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "results_screens.h"

namespace zelk {
namespace {

using testing::HiscoreRow;

std::map<uint64_t, std::vector<uint8_t>>* g_screens = nullptr;

// Keeps the screen of every frame as it is displayed.
void KeepScreen(uint64_t frame) {
  (*g_screens)[frame] = std::vector<uint8_t>(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
}

std::vector<HiscoreRow> Table() {
  std::vector<HiscoreRow> rows;
  const char* names[10] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  for (int i = 0; i < 10; ++i) rows.push_back({names[i], 30.0 + 0.5 * i + (i == 9 ? 2.0 : 0)});
  return rows;  // 30.0 .. 34.0, then 36.5
}

class RaceResultsTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // A title picture in colour 20 with a palette, and a three-lap table.
    std::vector<char> title(gfx::PICTURE_SIZE, 20);
    for (int i = 64000; i < gfx::PICTURE_SIZE; ++i) title[i] = static_cast<char>(i % 64);
    std::ofstream("ZELKburn.bin", std::ios::binary)
        .write(title.data(), static_cast<std::streamsize>(title.size()));
    tableBytes_ = testing::HiscoreBytes(Table());
    std::ofstream("hiscore1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(tableBytes_.data()),
               static_cast<std::streamsize>(tableBytes_.size()));
    background_.assign(gfx::TRACK_FILE_SIZE, 0);
    gfx::BackgroundBuffer = background_.data();
    core::gameSettings = core::GameSettings{};
    hiscore::BindHiscoreFile("hiscore1.dat");
    race_ = race::RaceState{};
    names_ = race::EnteredNames{};
    for (int k = 1; k <= 2; ++k) {
      race::Car& car = race_.cars[k];
      car = race::Car{};
      car.bestLapTime = 1000;
      car.worstLapTime = 1300;
    }
  }
  void TearDown() override {
    dev::RemoveKeyboard();
    gfx::BackgroundBuffer = nullptr;
    g_screens = nullptr;
    HeadlessTest::TearDown();
  }
  void Finish(int k, uint32_t ticks, int32_t laps = 3) {
    race_.cars[k].finished = true;
    race_.cars[k].lapCount = laps;
    race_.cars[k].finishTime = ticks;
  }
  // Shows the results with these input events (frames from the start; the
  // title has faded in at frame 64); the frames it took.
  uint64_t Run(const std::string& events) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(events, "events");
    config.frameLimit = 1000;  // a wait that never ends fails the test
    Boot(config);
    dev::InstallKeyboard();
    g_screens = &screens_;
    Machine().SetRetraceHook(&KeepScreen);
    names_ = race::ShowRaceResults(race_);
    return Machine().Frame();
  }
  const uint8_t* At(uint64_t frame) { return screens_.at(frame).data(); }
  std::vector<uint8_t> HiscoreFile() const { return testing::ReadBytes("hiscore1.dat"); }

  testing::TempDir dir_;
  std::vector<uint8_t> tableBytes_;
  std::vector<uint8_t> background_;
  std::map<uint64_t, std::vector<uint8_t>> screens_;
  race::RaceState race_;
  race::EnteredNames names_;
};

TEST_F(RaceResultsTest, SkippedRaceShowsOnlyThatAndWaitsForSpace) {
  EXPECT_EQ(Run("80 down SPACE\n83 up SPACE\n"), 83u);
  EXPECT_EQ(testing::ReadText(At(75), 110, 70, 247, 15), "RACE SKIPPED...");
  EXPECT_EQ(testing::ReadText(At(75), 60, 192, 252, 26), "PRESS SPACE TO CONTINUE...");
  EXPECT_EQ(testing::ReadText(At(75), 100, 50, 252, 18), "");
  EXPECT_EQ(HiscoreFile(), tableBytes_);
  // The title picture is back in the buffer and on the screen, its palette
  // faded in.
  EXPECT_EQ(background_[100], 20);
  EXPECT_EQ(gfx::shownPalette[5], 5);
  for (int i = 0; i < gfx::SCREEN_BYTES; ++i) ASSERT_EQ(gfx::Screen()[i], 20) << "offset " << i;
}

// Esc before either car finished: no winner, and nothing is read of a car
// beyond the two (the sanitizer builds catch any such read).
TEST_F(RaceResultsTest, GivenUpTwoPlayerRaceShowsOnlyThatAndWaitsForSpace) {
  core::gameSettings.players = 2;
  race_.cars[1].lapCount = 2;
  race_.cars[2].lapCount = 1;
  EXPECT_EQ(Run("80 down SPACE\n83 up SPACE\n"), 83u);
  EXPECT_EQ(testing::ReadText(At(75), 110, 70, 247, 15), "RACE SKIPPED...");
  EXPECT_EQ(testing::ReadStatistics(screens_.at(75)).carLine, "");
  EXPECT_EQ(HiscoreFile(), tableBytes_);
  EXPECT_EQ(names_.winner, "");
  EXPECT_EQ(names_.loser, "");
}

TEST_F(RaceResultsTest, WinnerAloneAfterEscHasOneScreenAndOneAttempt) {
  // Two players; yellow finished first, red was still racing at Esc.
  core::gameSettings.players = 2;
  race_.winner = 2;
  Finish(2, 3321);
  race_.cars[1].lapCount = 2;
  // One Space only: a second wait would swallow the name typed at 90.
  Run("80 down SPACE\n83 up SPACE\n90 text yellow\n100 down ENTER\n103 up ENTER\n120 down SPACE\n123 up "
      "SPACE\n");
  const auto stats = testing::ReadStatistics(screens_.at(75));
  EXPECT_EQ(stats.carLine, "THE WINNER IS THE YELLOW CAR");
  EXPECT_EQ(stats.labels[1], "BEST LAP TIM     :");
  const std::string values[4] = {"33.21", "10.00", "13.00", "11.07"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stats.values[i], values[i]) << "row " << i;
  const auto entry = testing::ReadNameEntry(screens_.at(95));
  EXPECT_EQ(entry.carLine, "YELLOW CAR MADE A NICE RACE");
  EXPECT_EQ(entry.name, "YELLOW");
  EXPECT_EQ(names_.winner, "YELLOW");
  EXPECT_EQ(names_.loser, "");
  std::string heading;
  testing::ReadHiscoreTable(screens_.at(110), &heading);
  EXPECT_EQ(heading, "HISCORES");
  testing::ExpectHiscoreFile(HiscoreFile(), testing::Enter(Table(), {"YELLOW", 33.21}));
  EXPECT_FALSE(hiscore::showHiscoresAfterRace);
}

TEST_F(RaceResultsTest, ATimeEqualToTheTenthIsNotEntered) {
  Finish(1, 3650);  // 36.50 s, the tenth entry's time
  race_.winner = 1;
  EXPECT_EQ(Run("80 down SPACE\n83 up SPACE\n90 text NOBODY\n100 down ENTER\n"), 83u);
  EXPECT_EQ(testing::ReadStatistics(screens_.at(75)).carLine, "");  // one player: no winner line
  EXPECT_EQ(HiscoreFile(), tableBytes_);
  EXPECT_EQ(names_.winner, "");
}

TEST_F(RaceResultsTest, AWinnerWithALapTooManyMakesNoAttempt) {
  Finish(1, 2000, 4);  // a fourth lap after the finish of a three-lap race
  race_.winner = 1;
  EXPECT_EQ(Run("80 down SPACE\n83 up SPACE\n"), 83u);
  EXPECT_EQ(HiscoreFile(), tableBytes_);
}

}  // namespace
}  // namespace zelk
