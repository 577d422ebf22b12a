// Races kept and watched again: every racing frame of a watched replay
// shows what the race showed, on every track, with one player and with two;
// `zelk --replay` ends by itself with status 0; files that cannot be played
// are refused by name and reason before anything is shown; a replay whose
// checksums stop matching stops there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/checksum/crc32.h"
#include "replay/replay_format.h"
#include "replay_fixture.h"

namespace zelk::testing {
namespace {

using soak::Screen;

// The race ends the run as soon as its statistics come up: its replay has
// been written by then.
std::vector<DirectedMachine::Step> RaceThenClose(int track, int players) {
  std::vector<DirectedMachine::Step> steps = ChooseRace(track, players);
  steps.push_back(Press(Screen::Title, 20, dev::KEY_SPACE));
  // Five frames into the statistics the window is closed, so the run ends without going back to
  // the title and leaves exactly one race behind it.
  steps.push_back(Act(Screen::RaceStatistics, 5, [](DirectedMachine& m) { m.Close(); }));
  return steps;
}

// The parameter is the track number, then the number of players. Each case races once under the
// autopilot, then plays the file that race left and compares the two runs frame by frame.
class ReplayPlayTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override { dir_.CopyGameData(); }
  TempDir dir_;
};

TEST_P(ReplayPlayTest, AWatchedReplayShowsEveryRacingFrameAsTheRaceDid) {
  const auto [track, players] = GetParam();
  // The autopilot drives here, and the probe in PlayGame keeps a hash of the screen and car 1's
  // place for each racing frame.
  const GameRun raced = PlayGame(RaceThenClose(track, players), true);
  ASSERT_EQ(raced.code, 0) << raced.console;
  const std::vector<std::string> replays = ReplaysIn(dir_.Path());
  ASSERT_EQ(replays.size(), 1u) << raced.console << " frames " << raced.screens.size();
  // The name ends in the track and the laps: a race on track 2 must give "-T2-L3.zrp".
  EXPECT_NE(replays[0].find("-T" + std::to_string(track) + "-L3.zrp"), std::string::npos) << replays[0];
  const auto bytes = FileBytes(replays[0]);
  const replay::Decoded kept = replay::DecodeReplay(bytes.data(), bytes.size());
  ASSERT_EQ(kept.problem, replay::ReplayProblem::None);
  // The probe adds one screen per drawn frame, so the file must hold controls for just as many
  // frames as were shown.
  EXPECT_EQ(kept.replay.Frames(), raced.screens.size());
  EXPECT_EQ(kept.replay.players, players);
  EXPECT_TRUE(kept.replay.cars[1].finished);
  EXPECT_LT(bytes.size(), 6000u) << "a three-lap race is a few kilobytes";

  // No steps and no autopilot: the cars have only the replay to drive them, and the run has to end
  // without a key or a close.
  const GameRun watched = PlayGame({}, false, replays[0]);
  EXPECT_EQ(watched.code, 0) << watched.console;
  EXPECT_EQ(watched.console.find("zelk:"), std::string::npos) << watched.console;
  // The sizes must agree before the loop, which indexes both lists with the same f. Comparing one
  // by one names the first frame that differs, where comparing whole lists would not.
  ASSERT_EQ(watched.screens.size(), raced.screens.size());
  for (size_t f = 0; f < raced.screens.size(); ++f) {
    ASSERT_EQ(watched.screens[f], raced.screens[f]) << "racing frame " << f;
  }
  // Places are compared as exact doubles, so a drift too small to move a pixel still fails.
  EXPECT_EQ(watched.places, raced.places);
  // Watching keeps nothing: no new replay.
  EXPECT_EQ(ReplaysIn(dir_.Path()).size(), 1u);
}

// The pair {2, 1} is named "Track2With1Players"; gtest takes only letters, digits and underscores
// in such a name.
INSTANTIATE_TEST_SUITE_P(Races, ReplayPlayTest,
                         ::testing::Values(std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{2, 2},
                                           std::pair{3, 1}, std::pair{3, 2}),
                         [](const auto& info) {
                           return "Track" + std::to_string(info.param.first) + "With" +
                                  std::to_string(info.param.second) + "Players";
                         });

// Starts each test from a replay of a real one-player race on track 1, held in good_ for the tests
// to alter. A fatal failure in SetUp keeps the test body from running, so good_ is filled whenever
// a body uses it.
class ReplayRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    const GameRun raced = PlayGame(RaceThenClose(1, 1), true);
    ASSERT_EQ(raced.code, 0);
    const auto replays = ReplaysIn(dir_.Path());
    ASSERT_EQ(replays.size(), 1u);
    good_ = FileBytes(replays[0]);
  }
  // The last four bytes hold the CRC of all bytes before them, lowest byte first: 0x12345678 is
  // stored as 78 56 34 12. The file must have at least four bytes, or the size wraps around.
  static void Reseal(std::vector<uint8_t>& file) {
    const uint32_t crc = platform::Crc32(file.data(), file.size() - 4);
    for (int i = 0; i < 4; ++i)
      file[file.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  }
  TempDir dir_;
  std::vector<uint8_t> good_;
};

TEST_F(ReplayRefusalTest, BadReplaysAreRefusedByNameBeforeAnythingIsShown) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> damaged = good_;
  // Left unsealed on purpose: the stale CRC is what has to be noticed.
  damaged[damaged.size() / 2] ^= 0x40;
  std::vector<uint8_t> version = good_;
  version[8] = 9;
  // Without a matching CRC the file would count as damaged, and its version would not be the
  // reason given.
  Reseal(version);
  const Case cases[] = {
      {"short.zrp", {good_.begin(), good_.begin() + 100}, "is cut short"},
      {"damaged.zrp", damaged, "is damaged (its checksum does not match)"},
      {"version.zrp", version, "was made by another version of the game (replay format 9)"},
      {"notes.zrp", {'n', 'o', 't', 'e', 's', '\n'}, "is not a replay"},
  };
  for (const Case& c : cases) {
    PutFile(dir_.Path() / c.file, c.bytes);
    // The replay is given by its bare name, which the message must repeat as it was typed.
    const GameRun run = PlayGame({}, false, c.file);
    EXPECT_EQ(run.code, 1) << c.file;
    EXPECT_EQ(run.console, std::string("zelk: ") + c.file + " " + c.reason + "\n");
    EXPECT_TRUE(run.screens.empty()) << c.file;
  }
  const GameRun missing = PlayGame({}, false, "nowhere.zrp");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.console, "zelk: nowhere.zrp cannot be read (No such file or directory)\n");

  // The same replay on a track file that has changed since.
  PutFile(dir_.Path() / "good.zrp", good_);
  auto track = FileBytes(dir_.Path() / "bana1.lev");
  // One changed bit leaves the size as it was, so only the track's contents can give it away. This
  // case comes last because bana1.lev stays changed for the rest of the test.
  track[1000] ^= 1;
  PutFile(dir_.Path() / "bana1.lev", track);
  const GameRun other = PlayGame({}, false, "good.zrp");
  EXPECT_EQ(other.code, 1);
  EXPECT_EQ(other.console,
            "zelk: good.zrp was made on another bana1.lev (the track file has changed since)\n");
}

TEST_F(ReplayRefusalTest, AReplayThatStopsMatchingStopsThereWithAMessage) {
  // The race's checksum after frame 700 as another build would have it.
  replay::Decoded d = replay::DecodeReplay(good_.data(), good_.size());
  ASSERT_EQ(d.problem, replay::ReplayProblem::None);
  // Only the check at frame 700 is altered, and encoding again seals the file, so it loads as a
  // whole replay and fails only while it plays.
  for (replay::StateCheck& c : d.replay.checks) {
    if (c.frame == 700) c.hash ^= 1;
  }
  PutFile(dir_.Path() / "older.zrp", replay::EncodeReplay(d.replay));
  const GameRun run = PlayGame({}, false, "older.zrp");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(
      run.console,
      "zelk: older.zrp stopped matching the race at frame 700 (it was made by another build of the game)\n");
  // Frame 700 is still drawn, since its check is made after it; frame 701 is not.
  EXPECT_EQ(run.screens.size(), 700u);
}

TEST_F(ReplayRefusalTest, AReplayWhoseFramesRunPastItsRaceIsRefusedAtTheRacesEnd) {
  // Frames after the race had ended, checked with checksums nobody made.
  replay::Decoded d = replay::DecodeReplay(good_.data(), good_.size());
  ASSERT_EQ(d.problem, replay::ReplayProblem::None);
  // Taken before the controls grow, because the message must name the frame where the race itself
  // ended.
  const uint32_t end = d.replay.Frames();
  d.replay.controls[1].insert(d.replay.controls[1].end(), 300, race::CarInput{.accelerate = true});
  // The added frames need checks too, as a replay with fewer than one per 70 frames is refused as
  // malformed before it plays. They start at the next multiple past the end: with an end of 1000,
  // at 1050, then 1120, 1190 and 1260, and the last check falls on 1300.
  for (uint32_t f = (end / replay::CHECK_EVERY + 1) * replay::CHECK_EVERY; f <= end + 300; f += replay::CHECK_EVERY)
    d.replay.checks.push_back({f, 12345});
  d.replay.checks.push_back({end + 300, 6789});
  PutFile(dir_.Path() / "longer.zrp", replay::EncodeReplay(d.replay));
  const GameRun run = PlayGame({}, false, "longer.zrp");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.console, "zelk: longer.zrp is damaged (its race ended at frame " + std::to_string(end) +
                             ", before the replay's last)\n");
}

// A one-player race against a rival is a two-player race in every way: the
// rival's controls are kept like a player's, and its race plays again.
TEST(RivalReplayTest, ARaceAgainstARivalReplaysFrameForFrame) {
  TempDir dir;
  dir.CopyGameData();
  std::vector<DirectedMachine::Step> steps = {Press(Screen::Title, TITLE_UP, dev::KEY_F2)};
  // ChooseRace sets only the track and the players, so the rival is chosen here by hand: seven
  // steps down the options, then one Enter.
  for (int i = 0; i < 7; ++i) steps.push_back(Press(Screen::Options, 6, dev::KEY_DOWN));
  steps.push_back(Press(Screen::Options, 6, dev::KEY_ENTER));  // ROOKIE
  steps.push_back(Press(Screen::Options, 6, dev::KEY_ESC));
  steps.push_back(Press(Screen::Title, 20, dev::KEY_SPACE));
  steps.push_back(Act(Screen::RaceStatistics, 5, [](DirectedMachine& m) { m.Close(); }));
  const GameRun raced = PlayGame(steps, true);
  ASSERT_EQ(raced.code, 0) << raced.console;
  const auto replays = ReplaysIn(dir.Path());
  ASSERT_EQ(replays.size(), 1u);
  const auto bytes = FileBytes(replays[0]);
  const replay::Decoded kept = replay::DecodeReplay(bytes.data(), bytes.size());
  ASSERT_EQ(kept.problem, replay::ReplayProblem::None);
  // The rival does not count as a player, so car 2's controls must be there although players is 1.
  EXPECT_EQ(kept.replay.players, 1);
  EXPECT_EQ(kept.replay.rival, core::RivalLevel::Rookie);
  EXPECT_EQ(kept.replay.cars[2].name, "ROOKIE");
  ASSERT_EQ(kept.replay.controls[2].size(), kept.replay.Frames());

  const GameRun watched = PlayGame({}, false, replays[0]);
  EXPECT_EQ(watched.code, 0) << watched.console;
  EXPECT_EQ(watched.screens, raced.screens);
}

}  // namespace
}  // namespace zelk::testing
