// The game with a world records server: a race sent after its name is
// entered and its place shown on the table, W for the world's table, the
// line when the server cannot be reached, and the world record's ghost
// fetched into replays/world/. The server is the real one, on 127.0.0.1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "race/screen_reader.h"
#include "records_server.h"
#include "replay/replay_fixture.h"
#include "replay/replay_ghost.h"
#include "settings/settings_file.h"

namespace zelk::testing {
namespace {

using soak::Screen;

std::vector<uint8_t> SlowTable() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> record(hiscore::HISCORE_RECORD_SIZE);
    hiscore::EncodeHiscoreEntry({"SLOW " + std::to_string(i + 1), 100.0 + i}, record.data());
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// The answers come on threads of their own and in real time: the game is
// held up a while for them (its own clock is virtual and races ahead).
void LetTheAnswerCome(DirectedMachine&) { std::this_thread::sleep_for(std::chrono::seconds(3)); }

std::vector<uint8_t> Grab(DirectedMachine& m) { return {m.Screen(), m.Screen() + gfx::SCREEN_BYTES}; }

// A race the autopilot drives, named ZELK; the table after it once the
// server's answer has come (`placed`), and after W (`world`). `more` goes on
// from the world's table.
std::vector<DirectedMachine::Step> RaceAndTables(std::vector<uint8_t>& placed, std::vector<uint8_t>& world,
                                                 std::vector<DirectedMachine::Step> more) {
  std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Act(Screen::NameEntry, 10, [](DirectedMachine& m) { m.Type("ZELK"); }),
      Press(Screen::NameEntry, 5, dev::KEY_ENTER),
      Act(Screen::Hiscores, 5, &LetTheAnswerCome),
      Act(Screen::Hiscores, 5, [&](DirectedMachine& m) { placed = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_W),
      Act(Screen::Hiscores, 5, &LetTheAnswerCome),
      Act(Screen::Hiscores, 5, [&](DirectedMachine& m) { world = Grab(m); }),
  };
  steps.insert(steps.end(), more.begin(), more.end());
  steps.push_back(Press(Screen::Hiscores, 2, dev::KEY_SPACE));
  steps.push_back(Act(Screen::Title, 100, [](DirectedMachine& m) { m.Close(); }));
  return steps;
}

class WorldRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    PutFile(dir_.Path() / "hiscore1.dat", SlowTable());
  }
  void TearDown() override { settings::CloseSettings(); }
  // The next run's server, as --records gives it.
  void UseServer(const std::string& url) {
    settings::OpenSettings((dir_.Path() / "settings.ini").string(), false, {{"game.records", url, "--records"}});
  }
  TempDir dir_;
};

TEST_F(WorldRecordsTest, ARaceIsSentItsPlaceShownAndWShowsTheWorldsTable) {
  RecordsServer server(dir_.Path(), TestDatabase(dir_.Path()), {});
  ASSERT_GT(server.Port(), 0);
  UseServer(server.Url() + "/");
  std::vector<uint8_t> placed, world, local;
  const std::vector<DirectedMachine::Step> steps =
      RaceAndTables(placed, world,
                    {Press(Screen::Hiscores, 2, dev::KEY_W),
                     Act(Screen::Hiscores, 5, [&](DirectedMachine& m) { local = Grab(m); })});
  const GameRun run = PlayGame(steps, true);
  ASSERT_EQ(run.code, 0) << run.console;
  ASSERT_FALSE(placed.empty()) << "the table never came up after the race";
  // "WORLD RECORDS: PLACE 1", centred between the table and the footer.
  EXPECT_EQ(ReadText(placed.data(), 83, 184, 248, 22), "WORLD RECORDS: PLACE 1");
  EXPECT_EQ(ReadText(placed.data(), 20, 65, 249, 4), "ZELK");

  // The world's table: the race just sent, with the time the server played.
  const nlohmann::json table =
      nlohmann::json::parse(Curl("'" + server.Url() + "/v1/records?track=1&laps=3'").body);
  ASSERT_EQ(table["records"].size(), 1u);
  EXPECT_EQ(table["records"][0]["name"], "ZELK");
  ASSERT_FALSE(world.empty());
  EXPECT_EQ(ReadText(world.data(), 114, 53, 0xF0, 13), "WORLD RECORDS");
  EXPECT_EQ(ReadText(world.data(), 20, 65, 249, 4), "ZELK");
  EXPECT_EQ(ReadText(world.data(), 20, 77, 249, 4), "") << "one entry only";
  // W again: the local table, and the line about the race.
  EXPECT_EQ(ReadText(local.data(), 130, 53, 0xF0, 8), "HISCORES");
  EXPECT_EQ(ReadText(local.data(), 83, 184, 248, 22), "WORLD RECORDS: PLACE 1");

  // GHOST : WORLD: the record's replay is fetched during the next race and
  // kept in replays/world/, and the race after that has it for its ghost.
  settings::CloseSettings();
  settings::OpenSettings((dir_.Path() / "settings.ini").string(), false,
                         {{"game.records", server.Url(), "--records"}, {"game.ghost", "world", "--ghost"}});
  const std::vector<DirectedMachine::Step> race = {
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Act(Screen::NameEntry, 10, [](DirectedMachine& m) { m.Type("ZELK"); }),
      Press(Screen::NameEntry, 5, dev::KEY_ENTER),
      Act(Screen::Hiscores, 5, [](DirectedMachine& m) { m.Close(); }),
  };
  ASSERT_EQ(PlayGame(race, true).code, 0);
  const std::string id = table["records"][0]["replay"];
  const fs::path kept = dir_.Path() / "replays" / "world" / (id + ".zrp");
  EXPECT_EQ(ReadFileText(kept), Curl("'" + server.Url() + "/v1/replays/" + id + "'").body);
  ASSERT_EQ(PlayGame(race, true).code, 0);
  EXPECT_EQ(replay::Ghost().ReplayPath(), "replays/world/" + id + ".zrp");
}

TEST_F(WorldRecordsTest, AServerThatCannotBeReachedIsSaidSo) {
  // A port nobody listens on: the server there was stopped.
  std::string url;
  {
    RecordsServer gone(dir_.Path(), TestDatabase(dir_.Path()), {});
    url = gone.Url();
  }
  UseServer(url);
  std::vector<uint8_t> sent, world;
  const std::vector<DirectedMachine::Step> steps = RaceAndTables(sent, world, {});
  const GameRun run = PlayGame(steps, true);
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_EQ(ReadText(sent.data(), 34, 184, 248, 36), "THE RECORDS SERVER CANNOT BE REACHED");
  EXPECT_EQ(ReadText(world.data(), 114, 53, 0xF0, 13), "WORLD RECORDS");
  EXPECT_EQ(ReadText(world.data(), 34, 184, 248, 36), "THE RECORDS SERVER CANNOT BE REACHED");
}

TEST_F(WorldRecordsTest, WithoutAServerTheTableIsAsAlways) {
  std::vector<uint8_t> table;
  const std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_H),
      Press(Screen::Hiscores, 10, dev::KEY_W),
      Act(Screen::Hiscores, 10, [&](DirectedMachine& m) { table = Grab(m); }),
      Press(Screen::Hiscores, 2, dev::KEY_SPACE),
      Act(Screen::Title, 100, [](DirectedMachine& m) { m.Close(); }),
  };
  ASSERT_EQ(PlayGame(steps, false).code, 0);
  EXPECT_EQ(ReadText(table.data(), 130, 53, 0xF0, 8), "HISCORES");
  EXPECT_EQ(ReadText(table.data(), 34, 184, 248, 36), "");
}

}  // namespace
}  // namespace zelk::testing
