// The ghost: the fastest finished replay of the track and laps drives a
// see-through car beside the player, where its car 1 was in every frame,
// and touches nothing: the race with a ghost is, byte for byte, the race
// without one. No replay, two players or GHOST OFF: no ghost.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hiscore/hiscore_record.h"
#include "race/race_clock.h"
#include "race/race_display.h"
#include "replay/replay_format.h"
#include "replay/replay_ghost.h"
#include "settings/settings_file.h"
#include "replay_fixture.h"
#include "text/draw_text.h"

namespace zelk::testing {
namespace {

using soak::Screen;

// A player's race: full throttle, a turn into the grass, Esc after a while.
std::vector<DirectedMachine::Step> PlayersRace(std::vector<DirectedMachine::Step> steps) {
  steps.push_back(Press(Screen::Title, TITLE_UP, dev::KEY_SPACE));
  steps.push_back(Act(Screen::Race, 2, [](DirectedMachine& m) { m.InjectKey(dev::KEY_A); }));
  steps.push_back(Act(Screen::Race, 150, [](DirectedMachine& m) { m.InjectKey(dev::KEY_F); }));
  steps.push_back(Act(Screen::Race, 40, [](DirectedMachine& m) { m.InjectKey(dev::KEY_F | 0x80); }));
  steps.push_back(Press(Screen::Race, 300, dev::KEY_ESC));
  steps.push_back(Act(Screen::RaceSkipped, 5, [](DirectedMachine& m) {
    m.InjectKey(dev::KEY_A | 0x80);
    m.Close();
  }));
  return steps;
}

// Where the ghost's car is drawn in each frame, and whether it drives.
class GhostWatch : public race::RaceSession {
 public:
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override {
    (void)race;
    (void)inputs;
    const replay::GhostCar& g = replay::Ghost();
    driving = driving || g.Driving();
    if (!g.Driving() || g.GhostRace().frame != frame) return;
    const race::Car& c = g.GhostRace().cars[1];
    places.push_back({c.x, c.y, c.facingIndex});
  }
  void RaceStarts(race::RaceState& race) override {
    (void)race;
    ghosts.push_back("");
  }
  void FrameDrawn(const race::RaceState& race, uint32_t frame) override {
    (void)race;
    if (frame == 0 && replay::Ghost().Driving()) ghosts.back() = fs::path(replay::Ghost().ReplayPath()).filename();
  }
  bool driving = false;
  std::vector<CarPlace> places;
  // The file that drove the ghost of each race ("" none).
  std::vector<std::string> ghosts;
};

// The part of the display strip the ghost's time may take.
bool InGhostTime(int i) {
  return i / gfx::SCREEN_WIDTH >= race::DISPLAY_Y && i % gfx::SCREEN_WIDTH >= replay::GHOST_TIME_X - 1;
}

// `shown` is `bare` with "GHOST" and the time `ticks` on the strip, drawn
// as the strip's own label and figures are.
void ExpectGhostTime(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& bare, uint32_t ticks) {
  std::vector<uint8_t> expected = bare;
  const std::string hundredths = std::to_string(ticks % 100 + 100).substr(1);
  text::DrawTextOn(expected.data(), replay::GHOST_TIME_X, race::DISPLAY_Y, race::DISPLAY_LABEL_COLOUR, "GHOST");
  text::DrawTextOn(expected.data(), replay::GHOST_TIME_VALUE_X, race::DISPLAY_Y, race::DISPLAY_VALUE_COLOUR,
                   std::to_string(ticks / 100) + "." + hundredths);
  int differs = 0;
  for (int i = 0; i < gfx::SCREEN_BYTES; ++i) {
    if (!InGhostTime(i)) continue;
    EXPECT_EQ(shown[i], expected[i]) << "at " << i % gfx::SCREEN_WIDTH << "," << i / gfx::SCREEN_WIDTH;
    differs += shown[i] != bare[i];
  }
  EXPECT_GT(differs, 20);
}

// Copies of the record put beside it, dated in the future so that they
// are listed before it.
constexpr const char* SLOW_COPY = "29990101-000000-T1-L3.zrp";
constexpr const char* SIX_LAP_COPY = "29990101-000001-T1-L6.zrp";

class GhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    record_ = PlayGame(RaceToTheEnd(1, 1), true);
    ASSERT_EQ(record_.code, 0);
    const auto replays = ReplaysIn(dir_.Path());
    ASSERT_EQ(replays.size(), 1u);
    recordFile_ = replays[0];
    const std::vector<uint8_t> bytes = FileBytes(recordFile_);
    const replay::Decoded record = replay::DecodeReplay(bytes.data(), bytes.size());
    ASSERT_EQ(record.problem, replay::ReplayProblem::None);
    recordTime_ = record.replay.cars[1].finishTime;
    recordFrames_ = record.replay.Frames();
  }
  GameRun RaceWithWatch(std::vector<DirectedMachine::Step> steps, GhostWatch& watch,
                        std::vector<uint32_t> show = {}) {
    race::AddRaceSession(&watch);
    GameRun run = PlayGame(std::move(steps), false, "", std::move(show));
    race::RemoveRaceSession(&watch);
    return run;
  }
  TempDir dir_;
  GameRun record_;
  std::string recordFile_;
  uint32_t recordTime_ = 0;
  uint32_t recordFrames_ = 0;
};

TEST_F(GhostTest, TheRecordDrivesAGhostThatTouchesNothing) {
  // A slower copy of the record and a six-lap replay do not drive it.
  replay::Decoded slow = replay::DecodeReplay(FileBytes(recordFile_).data(), FileBytes(recordFile_).size());
  ASSERT_EQ(slow.problem, replay::ReplayProblem::None);
  slow.replay.cars[1].finishTime += 100;
  PutFile(dir_.Path() / "replays" / SLOW_COPY, replay::EncodeReplay(slow.replay));
  slow.replay.laps = 6;
  slow.replay.cars[1].finishTime -= 1000;
  PutFile(dir_.Path() / "replays" / SIX_LAP_COPY, replay::EncodeReplay(slow.replay));

  const std::vector<uint32_t> show = {200, 201};
  GhostWatch watch;
  const GameRun withGhost = RaceWithWatch(PlayersRace({}), watch, show);
  ASSERT_EQ(withGhost.code, 0) << withGhost.console;
  ASSERT_TRUE(watch.driving);
  EXPECT_EQ(fs::path(replay::Ghost().ReplayPath()).filename(), fs::path(recordFile_).filename());
  // In every frame the ghost is where the record's car was.
  ASSERT_GE(watch.places.size(), withGhost.screens.size() - 1);
  for (size_t f = 0; f < watch.places.size(); ++f) {
    ASSERT_EQ(watch.places[f], record_.places[f]) << "frame " << f;
  }

  // The same race in a folder without replays: no ghost, and the same
  // race to the byte (its replay the same file), the screens alike but
  // where the ghost is drawn.
  TempDir bare;
  bare.CopyGameData();
  GhostWatch none;
  const GameRun withoutGhost = RaceWithWatch(PlayersRace({}), none, show);
  EXPECT_FALSE(none.driving);
  EXPECT_EQ(withoutGhost.screens, withGhost.screens);
  const auto mine = ReplaysIn(bare.Path());
  ASSERT_EQ(mine.size(), 1u);
  // The ghosted race's own replay: the one file in the folder that is
  // neither the record nor one of the two copies put there. (By file name:
  // the folder's path is the temporary folder's, digits and all.)
  std::vector<std::string> ghosted;
  for (const auto& p : ReplaysIn(dir_.Path())) {
    const std::string name = fs::path(p).filename().string();
    if (name != fs::path(recordFile_).filename() && name != SLOW_COPY && name != SIX_LAP_COPY)
      ghosted.push_back(p);
  }
  ASSERT_EQ(ghosted.size(), 1u);
  EXPECT_EQ(FileBytes(mine[0]), FileBytes(ghosted[0]));

  // What the ghost adds: pale greens, every other pixel, about where the
  // record's car is, in the other field the next frame; and its time.
  for (uint32_t f : show) {
    const auto& a = withGhost.shown.at(f);
    const auto& b = withoutGhost.shown.at(f);
    ExpectGhostTime(a, b, recordTime_);
    const CarPlace at = record_.places[f];
    int changed = 0;
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i) {
      if (a[i] == b[i] || InGhostTime(i)) continue;
      const int x = i % 320, y = i / 320;
      EXPECT_LE(std::abs(x - at.x), 10) << "frame " << f;
      EXPECT_LE(std::abs(y - at.y), 10) << "frame " << f;
      EXPECT_EQ((x + y + f) % 2, 0u) << "frame " << f << " at " << x << "," << y;
      ++changed;
    }
    EXPECT_GT(changed, 20) << "frame " << f;
  }
}

TEST_F(GhostTest, TheGhostsCarLeavesOnceItsRaceIsOverAndItsTimeStays) {
  // The player stays on the grid for longer than the record's race.
  const uint32_t n = recordFrames_;
  const std::vector<uint32_t> show = {n - 1, n, n + 20};
  const auto standStill = [n] {
    return std::vector<DirectedMachine::Step>{
        Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
        Press(Screen::Race, n + 400, dev::KEY_ESC),
        Act(Screen::RaceSkipped, 5, [](DirectedMachine& m) { m.Close(); }),
    };
  };
  GhostWatch watch;
  const GameRun withGhost = RaceWithWatch(standStill(), watch, show);
  ASSERT_TRUE(watch.driving);
  TempDir bare;
  bare.CopyGameData();
  GhostWatch none;
  const GameRun withoutGhost = RaceWithWatch(standStill(), none, show);
  ASSERT_FALSE(none.driving);
  for (uint32_t f : show) {
    ASSERT_EQ(withGhost.shown.count(f), 1u) << "frame " << f;
    const auto& a = withGhost.shown.at(f);
    const auto& b = withoutGhost.shown.at(f);
    ExpectGhostTime(a, b, recordTime_);
    // Its car is drawn in its race's last frame, never after it.
    int car = 0;
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i) car += !InGhostTime(i) && a[i] != b[i];
    if (f < n) {
      EXPECT_GT(car, 20) << "frame " << f;
    } else {
      EXPECT_EQ(car, 0) << "frame " << f;
    }
  }
}

TEST_F(GhostTest, OnlyAReplayThatPlaysDrivesTheGhost) {
  // Three copies of the record, each claiming a better time: one checked
  // less than every 70 frames, one finished at a time its frames never
  // reach, and one that stops matching at frame 140.
  const std::vector<uint8_t> bytes = FileBytes(recordFile_);
  const replay::Decoded record = replay::DecodeReplay(bytes.data(), bytes.size());
  ASSERT_EQ(record.problem, replay::ReplayProblem::None);
  replay::Replay unchecked = record.replay;
  unchecked.cars[1].finishTime -= 300;
  unchecked.checks.erase(unchecked.checks.begin(), unchecked.checks.end() - 1);
  PutFile(dir_.Path() / "replays" / "29990101-000000-T1-L3.zrp", replay::EncodeReplay(unchecked));
  replay::Replay cut = record.replay;
  cut.cars[1].finishTime -= 200;
  cut.controls[1].resize(700);
  std::erase_if(cut.checks, [](const replay::StateCheck& c) { return c.frame > 700; });
  ASSERT_GT(cut.cars[1].finishTime, race::RaceClockAt(cut.clock, 700));
  PutFile(dir_.Path() / "replays" / "29990101-000001-T1-L3.zrp", replay::EncodeReplay(cut));
  replay::Replay wrong = record.replay;
  wrong.cars[1].finishTime -= 100;
  for (replay::StateCheck& c : wrong.checks) {
    if (c.frame == 140) c.hash ^= 1;
  }
  PutFile(dir_.Path() / "replays" / "29990101-000002-T1-L3.zrp", replay::EncodeReplay(wrong));

  // Two races in one run: the third drives the first ghost until frame
  // 140, and is not taken again.
  std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::Race, 300, dev::KEY_ESC),
      Press(Screen::RaceSkipped, 5, dev::KEY_SPACE),
      Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
      Press(Screen::Race, 300, dev::KEY_ESC),
      Act(Screen::RaceSkipped, 5, [](DirectedMachine& m) { m.Close(); }),
  };
  GhostWatch watch;
  const GameRun run = RaceWithWatch(steps, watch);
  ASSERT_EQ(run.code, 0) << run.console;
  ASSERT_EQ(watch.ghosts.size(), 2u);
  EXPECT_EQ(watch.ghosts[0], "29990101-000002-T1-L3.zrp");
  EXPECT_EQ(watch.ghosts[1], fs::path(recordFile_).filename());
}

TEST_F(GhostTest, AReplayWhoseCarFinishesInAnotherTimeThanItClaimsIsNotTakenAgain) {
  // The record's race claiming a better time than it drove.
  const std::vector<uint8_t> bytes = FileBytes(recordFile_);
  replay::Decoded claim = replay::DecodeReplay(bytes.data(), bytes.size());
  ASSERT_EQ(claim.problem, replay::ReplayProblem::None);
  claim.replay.cars[1].finishTime -= 100;
  PutFile(dir_.Path() / "replays" / "29990101-000000-T1-L3.zrp", replay::EncodeReplay(claim.replay));
  // Two races driven to the end: the claim drives the first ghost to its
  // end, where its car's time is not the one claimed; a true one the next
  // (the first race's own replay, the newest of the record's time).
  // (A table of times no race beats: no name is asked for.)
  hiscore::HiscoreTable fast;
  for (int i = 1; i <= 10; ++i) fast.push_back({"FAST", static_cast<double>(i)});
  PutFile(dir_.Path() / "hiscore1.dat", hiscore::EncodeHiscoreTable(fast));
  std::vector<DirectedMachine::Step> steps = ChooseRace(1, 1);
  for (int race = 0; race < 2; ++race) {
    steps.push_back(Press(Screen::Title, race == 0 ? 20 : TITLE_UP, dev::KEY_SPACE));
    steps.push_back(Press(Screen::RaceStatistics, 10, dev::KEY_SPACE));
  }
  steps.push_back(Act(Screen::Title, 20, [](DirectedMachine& m) { m.Close(); }));
  GhostWatch watch;
  race::AddRaceSession(&watch);
  const GameRun run = PlayGame(std::move(steps), true);
  race::RemoveRaceSession(&watch);
  ASSERT_EQ(run.code, 0) << run.console;
  ASSERT_EQ(watch.ghosts.size(), 2u);
  EXPECT_EQ(watch.ghosts[0], "29990101-000000-T1-L3.zrp");
  ASSERT_NE(watch.ghosts[1], "");
  EXPECT_NE(watch.ghosts[1], "29990101-000000-T1-L3.zrp");
  const std::vector<uint8_t> second = FileBytes(dir_.Path() / "replays" / watch.ghosts[1]);
  const replay::Decoded taken = replay::DecodeReplay(second.data(), second.size());
  EXPECT_EQ(taken.replay.cars[1].finishTime, claim.replay.cars[1].finishTime + 100);
}

TEST_F(GhostTest, NoGhostForTwoPlayersOrWithTheGhostOff) {
  GhostWatch two;
  RaceWithWatch(PlayersRace(ChooseRace(1, 2)), two);
  EXPECT_FALSE(two.driving);
  // GHOST is the options' last line.
  std::vector<DirectedMachine::Step> off = {Press(Screen::Title, TITLE_UP, dev::KEY_F2)};
  for (int i = 0; i < 8; ++i) off.push_back(Press(Screen::Options, 6, dev::KEY_DOWN));
  off.push_back(Press(Screen::Options, 6, dev::KEY_ENTER));
  off.push_back(Press(Screen::Options, 6, dev::KEY_ESC));
  GhostWatch ghostOff;
  RaceWithWatch(PlayersRace(off), ghostOff);
  EXPECT_FALSE(ghostOff.driving);
}


// A record made with skid marks drives the ghost of a race without them:
// the ghost's frames read its own race's set-up, lay the marks its race
// laid and so keep to its checksums for as long as the live race runs.
TEST_F(GhostTest, TheGhostRacesWithItsOwnRacesSkidMarks) {
  // The record was made with the default, skid marks on.
  settings::OpenSettings((dir_.Path() / "settings.ini").string(), false, {{"game.skid_marks", "off", "--lakris"}});
  GhostWatch watch;
  const GameRun run = RaceWithWatch(PlayersRace({}), watch);
  settings::CloseSettings();
  ASSERT_EQ(run.code, 0) << run.console;
  // The live race ran without skid marks: its replay says so.
  bool liveWithoutMarks = false;
  for (const auto& p : ReplaysIn(dir_.Path())) {
    if (fs::path(p).filename() == fs::path(recordFile_).filename()) continue;
    const std::vector<uint8_t> bytes = FileBytes(p);
    const replay::Decoded live = replay::DecodeReplay(bytes.data(), bytes.size());
    liveWithoutMarks = live.problem == replay::ReplayProblem::None && !live.replay.lakrisOn;
  }
  ASSERT_TRUE(liveWithoutMarks);
  ASSERT_TRUE(watch.driving);
  ASSERT_GE(watch.places.size(), run.screens.size() - 1);
  for (size_t f = 0; f < watch.places.size(); ++f) ASSERT_EQ(watch.places[f], record_.places[f]) << "frame " << f;
}
}  // namespace
}  // namespace zelk::testing
