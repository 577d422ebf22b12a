// The entries' replays on the hiscore screen: after a race whose time went
// into the table, the new entry is marked; Enter plays its race (any key
// ends the watching) and the table comes back with the marker where it was;
// Space leaves as always, and so does Esc, without ending the program. A
// replay that cannot be played is named on the console and told on the
// screen. A table without replays is the table as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "race/screen_reader.h"
#include "replay/replay_store.h"
#include "replay_fixture.h"

namespace zelk::testing {
namespace {

using soak::Screen;

constexpr int MARKER_Y_BELOW_ROW = 10;

// Ten slow times: any finished race goes in at the top.
std::vector<uint8_t> SlowTable() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 10; ++i) {
    hiscore::HiscoreEntry e{"SLOW " + std::to_string(i + 1), 100.0 + i};
    std::vector<uint8_t> record(hiscore::HISCORE_RECORD_SIZE);
    hiscore::EncodeHiscoreEntry(e, record.data());
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// The marker under the row of entry `place` (1..10).
bool MarkerUnder(const std::vector<uint8_t>& screen, int place) {
  const int y = 65 + 12 * (place - 1) + MARKER_Y_BELOW_ROW;
  for (int x = 20; x < 316; ++x) {
    if (screen[y * 320 + x] != 252) return false;
  }
  return true;
}

class HiscoreReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    PutFile(dir_.Path() / "hiscore1.dat", SlowTable());
  }
  std::vector<uint8_t> Grab(DirectedMachine& m) { return {m.Screen(), m.Screen() + gfx::SCREEN_BYTES}; }
  TempDir dir_;
};

TEST_F(HiscoreReplayTest, TheNewEntryIsMarkedAndEnterWatchesItsRace) {
  std::vector<uint8_t> afterRace, afterWatching, titleAfterEsc;
  std::vector<uint64_t> raced;
  std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Act(Screen::NameEntry, 10, [](DirectedMachine& m) { m.Type("ZELK"); }),
      Press(Screen::NameEntry, 5, dev::KEY_ENTER),
      Act(Screen::Hiscores, 20, [&](DirectedMachine& m) { afterRace = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_ENTER),
      Press(Screen::Race, 200, dev::KEY_Q),  // any key ends the watching
      Act(Screen::Hiscores, 20, [&](DirectedMachine& m) { afterWatching = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_ESC),
      Act(Screen::Title, 100,
          [&](DirectedMachine& m) {
            titleAfterEsc = Grab(m);
            m.Close();
          }),
  };
  GameRun run = PlayGame(steps, true);
  ASSERT_EQ(run.code, 0) << run.console;
  ASSERT_FALSE(afterRace.empty()) << "the table never came up after the race";
  EXPECT_EQ(ReadText(afterRace.data(), 20, 65, 249, 4), "ZELK");
  EXPECT_TRUE(MarkerUnder(afterRace, 1));
  for (int place = 2; place <= 10; ++place) EXPECT_FALSE(MarkerUnder(afterRace, place)) << place;
  // The watched race: its first frames were the race's (the probe keeps
  // the last race, the one watched).
  ASSERT_FALSE(afterWatching.empty()) << "the table did not come back after watching";
  EXPECT_GE(run.screens.size(), 200u);
  EXPECT_LT(run.screens.size(), 260u) << "any key ends the watching";
  EXPECT_EQ(afterWatching, afterRace);
  // Esc left the table for the title, and the title stayed.
  ASSERT_FALSE(titleAfterEsc.empty());
  EXPECT_EQ(ReadText(titleAfterEsc.data(), 130, 53, 0xF0, 8), "");

  // The index names the entry's replay; the table file is the game's own.
  const auto index = replay::ReadIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].name, "ZELK");
  EXPECT_EQ(index[0].laps, 3);
  EXPECT_EQ(FileBytes(dir_.Path() / "hiscore1.dat").size(), 2620u);
}

TEST_F(HiscoreReplayTest, AReplayThatCannotBePlayedIsToldOnTheScreen) {
  // A race into the table, then its replay damaged.
  std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Act(Screen::NameEntry, 10, [](DirectedMachine& m) { m.Type("ZELK"); }),
      Press(Screen::NameEntry, 5, dev::KEY_ENTER),
      Act(Screen::Hiscores, 10, [](DirectedMachine& m) { m.Close(); }),
  };
  ASSERT_EQ(PlayGame(steps, true).code, 0);
  const auto replays = ReplaysIn(dir_.Path());
  ASSERT_EQ(replays.size(), 1u);
  auto bytes = FileBytes(replays[0]);
  bytes[bytes.size() / 2] ^= 0x20;
  PutFile(replays[0], bytes);

  std::vector<uint8_t> told;
  steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_H),
      Press(Screen::Hiscores, 10, dev::KEY_ENTER),
      Act(Screen::Hiscores, 10, [&](DirectedMachine& m) { told = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_SPACE),
      Act(Screen::Title, 100, [](DirectedMachine& m) { m.Close(); }),
  };
  const GameRun run = PlayGame(steps, false);
  EXPECT_EQ(run.code, 0);
  const std::string name = fs::path(replays[0]).filename().string();
  EXPECT_EQ(run.console, "zelk: replays/" + name + " is damaged (its checksum does not match)\n");
  ASSERT_FALSE(told.empty());
  // Centred between the table and the footer.
  EXPECT_EQ(ReadText(told.data(), 86, 184, 248, 21), "THE REPLAY IS DAMAGED");
  EXPECT_TRUE(MarkerUnder(told, 1));
  EXPECT_TRUE(run.screens.empty()) << "nothing of the damaged race was shown";
}

TEST_F(HiscoreReplayTest, ATableWithoutReplaysIsTheTableAsAlways) {
  std::vector<uint8_t> table;
  const std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_H),
      Act(Screen::Hiscores, 10, [&](DirectedMachine& m) { table = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_DOWN),
      Press(Screen::Hiscores, 2, dev::KEY_ENTER),
      Press(Screen::Hiscores, 5, dev::KEY_SPACE),
      Act(Screen::Title, 100, [](DirectedMachine& m) { m.Close(); }),
  };
  const GameRun run = PlayGame(steps, false);
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(table.empty());
  for (int place = 1; place <= 10; ++place) EXPECT_FALSE(MarkerUnder(table, place)) << place;
  EXPECT_TRUE(run.screens.empty());
}

}  // namespace
}  // namespace zelk::testing
