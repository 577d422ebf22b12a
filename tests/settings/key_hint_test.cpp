// The first race's key hint: a player's own run shows a player who has not
// finished a race their keys, as bound, for the countdown; a script's run
// or one on the built-in settings never does. Finishing a race keeps
// key_hint_shown in the settings.
#include "screens/key_hint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "hardening/screen_director.h"
#include "headless_fixture.h"
#include "platform/cli/options.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/race_state.h"
#include "race/track_data.h"
#include "settings/settings_file.h"
#include "shell/startup.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

// How far into the title screen the script below presses Space to start the race.
constexpr uint64_t TITLE_UP = 80;

// The stream is a temporary, so it is flushed and closed when the statement ends, before
// OpenSettings reads the file. Binary mode keeps the line ends as written, which the later
// comparison of the whole text needs.
void ReplaceFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The key each label of the hint names, in the hint's order ("" a heading).
std::vector<std::pair<std::string, std::string>> HintedKeys(const std::vector<text::CaptionText>& texts) {
  // A label and its key are two texts next to each other in the list with the same y: "LEFT"
  // followed by "Q" on one line becomes {"LEFT", "Q"}. A text that is neither a heading nor
  // followed by one at its own height is left out.
  std::vector<std::pair<std::string, std::string>> keys;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].text.starts_with("PLAYER")) {
      keys.push_back({texts[i].text, ""});
    } else if (i + 1 < texts.size() && texts[i + 1].y == texts[i].y) {
      keys.push_back({texts[i].text, texts[i + 1].text});
      // Steps over the key just paired; otherwise it would be taken for the label of whatever
      // follows it at the same height.
      ++i;
    }
  }
  return keys;
}

class KeyHintTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_.CopyGameData();
  }
  // Also closes the settings when a failed ASSERT leaves a test before its own CloseSettings.
  void TearDown() override {
    settings::CloseSettings();
    HeadlessTest::TearDown();
  }
  std::string File() const { return (dir_.Path() / "settings.ini").string(); }
  TempDir dir_;
};

// Each case writes its settings file, opens it as its arguments ask, then plays from the title
// through the countdown into the race and gives up there. The arguments never reach the program
// itself: they act only through `keep` and the overrides.
TEST_F(KeyHintTest, ShownForThePlayersFirstRaceInTheirOwnRunOnly) {
  struct Case {
    std::vector<std::string> args;
    const char* file;  // the settings file before the run
    std::vector<std::pair<std::string, std::string>> hint;  // during the countdown
  };
  // LEFT and REVERSE come from the file and the other three are the built-in keys, so a hint that
  // showed only the defaults would fail. The hint drops the word KEY: the file's "Q KEY" is shown
  // as "Q".
  const std::vector<std::pair<std::string, std::string>> p1 = {{"PLAYER 1 KEYS", ""}, {"LEFT", "Q"},
                                                               {"RIGHT", "F"},        {"ACCELERATE", "A"},
                                                               {"BRAKE", "Z"},        {"REVERSE", "LEFT ARROW"}};
  // The copy keeps the five labels; only the heading and the keys differ. No file here has a
  // [player2] section, so these are that player's built-in keys.
  auto p2 = p1;
  p2[0].first = "PLAYER 2 KEYS";
  p2[1].second = "LEFT ARROW";
  p2[2].second = "RIGHT ARROW";
  p2[3].second = "CTRL";
  p2[4].second = "ALT";
  p2[5].second = "DOWN ARROW";
  auto both = p1;
  both.insert(both.end(), p2.begin(), p2.end());
  const char* neverFinished = "[player1]\nleft = Q KEY\nreverse = LEFT ARROW\n";
  const char* finished = "[player1]\nleft = Q KEY\nreverse = LEFT ARROW\nkey_hint_shown = on\n";
  const char* twoNeverFinished = "[game]\nplayers = 2\n[player1]\nleft = Q KEY\nreverse = LEFT ARROW\n";
  const char* twoOneFinished =
      "[game]\nplayers = 2\n[player1]\nleft = Q KEY\nreverse = LEFT ARROW\nkey_hint_shown = on\n";
  const Case cases[] = {
      {{}, neverFinished, p1},
      {{}, finished, {}},
      {{"--input", "keys.in"}, neverFinished, {}},
      {{"--record", "keys.rec"}, neverFinished, {}},
      {{"--defaults"}, neverFinished, {}},
      {{}, twoNeverFinished, both},
      {{}, twoOneFinished, p2},
      {{"--players", "1"}, twoNeverFinished, p1},
      {{"--rival", "ace"}, neverFinished, p1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + "| " + c.file);
    ReplaceFile(File(), c.file);
    // The only thing that sets the --input, --record and --defaults cases apart from the first
    // one, which has the same file but expects a hint.
    const bool keep = platform::KeepsSettings(platform::ParseOptions(c.args));
    std::vector<settings::Override> overrides;
    if (c.args.size() == 2 && c.args[0] == "--players") overrides.push_back({"game.players", c.args[1], c.args[0]});
    if (c.args.size() == 2 && c.args[0] == "--rival") overrides.push_back({"game.rival", c.args[1], c.args[0]});
    ASSERT_TRUE(settings::OpenSettings(File(), keep, overrides).empty());

    std::vector<std::pair<std::string, std::string>> countdown;
    // captionAfterGo starts as true, so the check after the run passes only if the Race step ran
    // and found no caption.
    bool captionAtCountdown = false, captionAfterGo = true;
    // The steps write to the locals above by reference. HasCaption tells only that something is
    // shown; the words are asked of KeyHintTexts at the same moment, while this run's track and
    // settings are in place.
    DirectedMachine machine({Press(Screen::Title, TITLE_UP, dev::KEY_SPACE),
                             {Screen::Countdown, 100,
                              [&](DirectedMachine& m) {
                                captionAtCountdown = m.HasCaption();
                                countdown = HintedKeys(screens::KeyHintTexts(race::TrackDataOf(gfx::BackgroundBuffer),
                                                                             screens::PlayersToHint()));
                              }},
                             {Screen::Race, 5, [&](DirectedMachine& m) { captionAfterGo = m.HasCaption(); }},
                             Press(Screen::Race, 10, dev::KEY_ESC),
                             {Screen::RaceSkipped, 5, [](DirectedMachine& m) { m.Close(); }}});
    EXPECT_EQ(shell::RunProgramOn(machine, false), 0) << machine.ConsoleCapture();
    ASSERT_TRUE(machine.AllStepsDone());
    EXPECT_EQ(countdown, c.hint);
    EXPECT_EQ(captionAtCountdown, !c.hint.empty());
    EXPECT_FALSE(captionAfterGo);
    // A race given up marks no one.
    EXPECT_EQ(ReadFileText(File()), c.file);
    settings::CloseSettings();
  }
}

// Calls RaceEnds directly on a made-up race instead of playing one. A file is expected only when
// the settings are kept, a player has finished and the autopilot is off; with two players, one
// finishing leaves the other's line at off.
TEST_F(KeyHintTest, AFinishedRaceKeepsTheHintShownForItsPlayers) {
  struct Case {
    bool keep;
    int players;
    bool finished1, finished2;
    bool autopilot;
    const char* shown1;  // key_hint_shown in [player1] afterwards ("" no file)
    const char* shown2;
  };
  const Case cases[] = {
      {true, 1, true, false, false, "on", "off"},   {true, 1, false, false, false, "", ""},
      {true, 2, false, true, false, "off", "on"},   {true, 2, true, true, false, "on", "on"},
      {false, 1, true, false, false, "", ""},       {true, 1, true, false, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keep << " " << c.players << " " << c.finished1 << c.finished2 << " "
                                    << c.autopilot);
    // Without this, the file of an earlier case could be taken for one written by this case.
    fs::remove(File());
    ASSERT_TRUE(settings::OpenSettings(File(), c.keep, {}).empty());
    // The read-back below leaves keyHintShown set from the previous case; a fresh start keeps
    // those marks out of this one.
    core::gameSettings = core::GameSettings{};
    core::gameSettings.players = static_cast<int16_t>(c.players);
    race::RaceState race;
    // Cars are indexed by player number from 1, as keyHintShown is.
    race.cars[1].finished = c.finished1;
    race.cars[2].finished = c.finished2;
    race::EngageAutopilot(c.autopilot, c.autopilot);
    screens::KeyHint hint;
    hint.RaceEnds(race, 2000);
    // The autopilot is shared state, not part of `race`, so it is switched off before a failed
    // ASSERT can leave the test or the next case begins.
    race::EngageAutopilot(false, false);
    const std::string text = ReadFileText(File());
    if (*c.shown1 == '\0') {
      EXPECT_EQ(text, "");
      // Skips the CloseSettings below; the next case opens the settings anew, and after the last
      // one TearDown closes them.
      continue;
    }
    const size_t p1 = text.find("[player1]"), p2 = text.find("[player2]");
    ASSERT_NE(p2, std::string::npos) << text;
    EXPECT_NE(text.find(std::string("key_hint_shown = ") + c.shown1 + "\n", p1), std::string::npos) << text;
    // In the on/on case the search above could also be met by player 2's line; this makes sure
    // that a line stands between the two headings, in player 1's own section.
    EXPECT_LT(text.find("key_hint_shown = ", p1), p2) << text;
    EXPECT_NE(text.find(std::string("key_hint_shown = ") + c.shown2 + "\n", p2), std::string::npos) << text;
    // What was written reads back as it was.
    settings::CloseSettings();
    // Clears the marks in memory, so that the values checked next can come only from the file.
    core::gameSettings = core::GameSettings{};
    ASSERT_TRUE(settings::OpenSettings(File(), true, {}).empty());
    settings::ApplySettings();
    EXPECT_EQ(core::gameSettings.keyHintShown[1], std::string(c.shown1) == "on");
    EXPECT_EQ(core::gameSettings.keyHintShown[2], std::string(c.shown2) == "on");
    EXPECT_EQ(settings::SettingsText(), text);
  }
}

}  // namespace
}  // namespace zelk::testing
