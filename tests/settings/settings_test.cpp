// The settings kept between runs: the file's text, what a damaged file
// costs, the command line's settings for one run, and whole runs of the game
// that change the options and keys and find them again the next time.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hardening/screen_director.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "race/car.h"
#include "settings/ini_text.h"
#include "settings/settings_file.h"
#include "shell/startup.h"

namespace zelk::settings {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

const char* const DEFAULT_TEXT =
    "# ZELK Racing settings: written by the game when you leave the options or the key setup and\n"
    "# when you toggle full screen. Edit them while the game is not running.\n"
    "\n[game]\n"
    "# track 1..3, laps 3, 6 or 9, players 1 or 2; skid_marks is the LAKRIS switch;\n"
    "# rival off, rookie, pro or ace: the computer in the yellow car of one-player races;\n"
    "# ghost on or off: the best replay of the track and laps races along, see-through\n"
    "sound = on\nskid_marks = on\ntrack = 1\nlaps = 3\nplayers = 1\nrival = off\nghost = on\n"
    "\n[player1]\n"
    "# the keys by the names the key setup shows; key_hint_shown on: the player has finished\n"
    "# a race, and their keys no longer show over the track at the countdown\n"
    "left = S KEY\nright = F KEY\naccelerate = A KEY\nbrake = Z KEY\nreverse = X KEY\nkey_hint_shown = off\n"
    "\n[player2]\n"
    "left = LEFT ARROW\nright = RIGHT ARROW\naccelerate = CTRL KEY\nbrake = ALT KEY\nreverse = DOWN ARROW\n"
    "key_hint_shown = off\n"
    "\n[sound]\n"
    "# speaker: model (a PC speaker's cone and case soften the square wave) or raw;\n"
    "# volume 0 .. 10 (7: the level of the raw wave, 3 dB a step)\n"
    "speaker = model\nvolume = 7\n"
    "\n[window]\n"
    "# scale: the window is 320 x scale pixels wide (auto: the largest that fits);\n"
    "# outline on: a light line round each car, to tell the cars from the road\n"
    "scale = auto\nfullscreen = off\noutline = off\n";

TEST(IniTextTest, LinesSectionsCommentsAndDamage) {
  const IniText ini = ParseIni(
      "\xEF\xBB\xBF# comment\r\n"
      "top = level\n"
      "[ game ]\n"
      "  laps=6  \r\n"
      "; another comment\n"
      "\n"
      "name = a = b\n"
      "no equals sign\n"
      "= no name\n"
      "[]\n"
      "[open\n"
      "[window]\n"
      "scale =\n"
      "last = line without end");
  ASSERT_EQ(ini.entries.size(), 5u);
  const auto expect = [&](size_t i, int line, const char* section, const char* name, const char* value) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ini.entries[i].line, line);
    EXPECT_EQ(ini.entries[i].section, section);
    EXPECT_EQ(ini.entries[i].name, name);
    EXPECT_EQ(ini.entries[i].value, value);
  };
  expect(0, 2, "", "top", "level");
  expect(1, 4, "game", "laps", "6");
  expect(2, 7, "game", "name", "a = b");
  expect(3, 13, "window", "scale", "");
  expect(4, 14, "window", "last", "line without end");
  ASSERT_EQ(ini.damaged.size(), 4u);
  EXPECT_EQ(ini.damaged[0].line, 8);
  EXPECT_EQ(ini.damaged[0].text, "no equals sign");
  EXPECT_EQ(ini.damaged[1].line, 9);
  EXPECT_EQ(ini.damaged[2].line, 10);
  EXPECT_EQ(ini.damaged[3].line, 11);
  EXPECT_EQ(Printable("a\x1b[2Jb\xC3\xA5"), "a?[2Jb??");
  EXPECT_EQ(Printable(std::string(70, 'x')), std::string(60, 'x') + "...");
}

// The settings as the game's start-up leaves them, on a headless machine.
class SettingsTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir_.CopyGameData();
    fs::create_directories(At("config"));
  }
  void TearDown() override {
    CloseSettings();
    HeadlessTest::TearDown();
  }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }
  std::string File() const { return At("config/settings.ini").string(); }
  // The start-up's defaults, then the kept settings over them.
  static void StartGame() {
    core::gameSettings = core::GameSettings{};
    race::SetDefaultKeys();
    hiscore::BindHiscoreFile("hiscore1.dat");
    ApplySettings();
  }
  // A whole run of the game with its keys from `script`; returns the exit code.
  int Play(const std::string& script, bool keep = true, std::vector<Override> overrides = {}) {
    warnings_ = OpenSettings(File(), keep, overrides);
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(script, "settings run");
    config.seed = 1;
    Boot(std::move(config));
    return shell::RunProgram();
  }
  testing::TempDir dir_;
  std::vector<std::string> warnings_;
};

TEST_F(SettingsTest, NoFileMeansTheBuiltInSettingsAndTheirFileIsWholeAndReadable) {
  EXPECT_TRUE(OpenSettings(File(), true, {}).empty());
  StartGame();
  EXPECT_EQ(SettingsText(), DEFAULT_TEXT);
  EXPECT_FALSE(fs::exists(File()));  // written only when the player leaves a screen that sets it
  SaveSettings();
  EXPECT_EQ(Read(File()), DEFAULT_TEXT);
  // What the game writes, it reads back without a word.
  EXPECT_TRUE(OpenSettings(File(), true, {}).empty());
  StartGame();
  EXPECT_EQ(SettingsText(), DEFAULT_TEXT);
}

TEST_F(SettingsTest, ADamagedFileCostsOnlyItsBadLinesEachWithOneWarning) {
  Write(File(),
        "# mine\n"
        "[game]\n"
        "sound = OFF\n"
        "laps = 7\n"
        "players = 2\n"
        "rival = Pro\n"
        "colour = red\n"
        "\x01\x02 garbage \xff\n"
        "[player1]\n"
        "left = q\n"
        "right = SPACE\n"
        "[player2]\n"
        "brake = Z KEY\n"
        "[window]\n"
        "scale = 3\n"
        "fullscreen = maybe\n"
        "[cheats]\n"
        "fuel = 100\n");
  const std::vector<std::string> warnings = OpenSettings(File(), true, {});
  const std::string at = File() + ":";
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          at + "4: skipped, laps is 3, 6 or 9: \"laps = 7\"",
                          at + "7: skipped, no such setting in [game]: \"colour = red\"",
                          at + "8: skipped, not a setting: \"?? garbage ?\"",
                          at + "11: skipped, right is the name of a key the key setup takes (A KEY .. Z KEY, "
                               "LEFT ARROW, CTRL KEY, ...): \"right = SPACE\"",
                          at + "16: skipped, fullscreen is on or off: \"fullscreen = maybe\"",
                          at + "18: skipped, no such setting in [cheats]: \"fuel = 100\"",
                      }));
  EXPECT_EQ(window.scale, 3);
  EXPECT_FALSE(window.fullscreen);
  StartGame();
  const core::GameSettings& game = core::gameSettings;
  EXPECT_FALSE(game.soundOn);
  EXPECT_EQ(game.laps, 3);  // the wrong value keeps the default
  EXPECT_EQ(game.players, 2);
  EXPECT_EQ(game.rival, core::RivalLevel::Pro);
  EXPECT_EQ(core::gameSettings.keys[1].left, 16);   // Q KEY
  EXPECT_EQ(core::gameSettings.keys[1].right, 33);  // still F
  EXPECT_EQ(core::gameSettings.keys[2].brake, 44);
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore1.dat");
}

// A folder or a FIFO where the file should be: one warning, read without
// waiting (a FIFO opened to read waits for a writer), and nothing is ever
// written in its place.
TEST_F(SettingsTest, AFileThatIsNotARegularFileIsAWarningAndStaysAsItIs) {
  const struct {
    const char* what;
    bool folder;  // else a FIFO
    const char* reason;
  } cases[] = {
      {"a folder", true, "it is a folder"},
      {"a FIFO", false, "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(File());
    fs::create_directories(At("config"));
    if (c.folder) {
      fs::create_directories(File());
    } else {
      ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    }
    const std::vector<std::string> warnings = OpenSettings(File(), true, {});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "cannot read " + File() + ": " + c.reason + "; the built-in settings stand and are not saved");
    StartGame();
    core::gameSettings.laps = 9;
    SaveSettings();
    EXPECT_EQ(Machine().WarningCapture(), "");
    EXPECT_EQ(fs::is_directory(File()), c.folder);
    EXPECT_EQ(fs::is_fifo(File()), !c.folder);
    CloseSettings();
  }
}

// One that can be read but not written (a file in a folder without write
// permission is the same to the game): a warning at each save.
TEST_F(SettingsTest, AFileThatCannotBeWrittenIsAWarningOnly) {
  fs::create_directories(At("config"));
  Write(File(), "[game]\nlaps = 6\n");
  ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
  const std::vector<std::string> warnings = OpenSettings(File(), true, {});
  EXPECT_TRUE(warnings.empty());
  StartGame();
  EXPECT_EQ(core::gameSettings.laps, 6);
  core::gameSettings.laps = 9;
  SaveSettings();
  EXPECT_NE(Machine().WarningCapture().find("zelk: cannot write " + File() + ": Permission denied"),
            std::string::npos)
      << Machine().WarningCapture();
  EXPECT_EQ(testing::ReadFileText(File()), "[game]\nlaps = 6\n");
}

TEST_F(SettingsTest, TheCommandLineSetsARunWithoutTouchingTheFile) {
  Write(File(), "[game]\nlaps = 9\n[window]\nscale = 2\n");
  const std::vector<Override> overrides = {{"game.laps", "6", "--laps"},
                                           {"game.rival", "ace", "--rival"},
                                           {"window.scale", "4", "--scale"},
                                           {"window.fullscreen", "on", "--fullscreen"}};
  EXPECT_TRUE(OpenSettings(File(), true, overrides).empty());
  EXPECT_EQ(window.scale, 4);
  EXPECT_TRUE(window.fullscreen);
  StartGame();
  EXPECT_EQ(core::gameSettings.laps, 6);
  EXPECT_EQ(core::gameSettings.rival, core::RivalLevel::Ace);
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore2.dat");
  EXPECT_TRUE(fs::exists(At("hiscore2.dat")));
  std::string text = SettingsText();
  EXPECT_NE(text.find("laps = 9\n"), std::string::npos);
  EXPECT_NE(text.find("rival = off\n"), std::string::npos);
  EXPECT_NE(text.find("scale = 2\n"), std::string::npos);
  EXPECT_NE(text.find("fullscreen = off\n"), std::string::npos);
  // A setting the player changes in the game is kept as changed.
  core::gameSettings.laps = 3;
  EXPECT_NE(SettingsText().find("laps = 3\n"), std::string::npos);

  // A value the setting cannot take is a warning, and the file's value stands.
  EXPECT_EQ(OpenSettings(File(), true, {{"game.laps", "4", "--laps"}}),
            (std::vector<std::string>{"ignored --laps 4: it takes 3, 6 or 9"}));
  StartGame();
  EXPECT_EQ(core::gameSettings.laps, 9);
}

// F2, then Enter on SOUND, down to LAPS and Enter, down to the first key
// setup and five new keys for player 1, Esc out of the options and off the
// title screen.
constexpr const char* CHANGE_OPTIONS =
    "80 down F2\n81 up F2\n"
    "84 down ENTER\n85 up ENTER\n"
    "88 down DOWN\n89 up DOWN\n92 down DOWN\n93 up DOWN\n96 down DOWN\n97 up DOWN\n"
    "100 down ENTER\n101 up ENTER\n"
    "104 down DOWN\n105 up DOWN\n108 down DOWN\n109 up DOWN\n"
    "112 down ENTER\n113 up ENTER\n"
    "120 down Q\n121 up Q\n124 down W\n125 up W\n128 down E\n129 up E\n132 down R\n133 up R\n"
    "136 down T\n137 up T\n"
    "150 down ESC\n151 up ESC\n"
    "180 down ESC\n";

TEST_F(SettingsTest, OptionsAndKeysChangedInOneRunStartTheNext) {
  ASSERT_EQ(Play(CHANGE_OPTIONS), 0) << Machine().ConsoleCapture();
  EXPECT_TRUE(warnings_.empty());
  const std::string text = Read(File());
  EXPECT_NE(text.find("sound = off\n"), std::string::npos) << text;
  EXPECT_NE(text.find("laps = 6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("left = Q KEY\nright = W KEY\naccelerate = E KEY\nbrake = R KEY\nreverse = T KEY\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(fs::exists(At("hiscore2.dat")));

  // The next run starts where this one left off.
  core::gameSettings = core::GameSettings{};
  ASSERT_EQ(Play("80 down ESC\n"), 0);
  EXPECT_FALSE(core::gameSettings.soundOn);
  EXPECT_EQ(core::gameSettings.laps, 6);
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore2.dat");
  EXPECT_EQ(core::gameSettings.keys[1].left, 16);
  EXPECT_EQ(core::gameSettings.keys[1].reverse, 20);
  EXPECT_EQ(Read(File()), text);  // a run that changes nothing writes nothing
}

TEST_F(SettingsTest, BuiltInDefaultsNeitherReadNorWriteTheFile) {
  Write(File(), "[game]\nlaps = 9\nsound = off\n");
  ASSERT_EQ(Play(CHANGE_OPTIONS, false), 0);
  EXPECT_EQ(Read(File()), "[game]\nlaps = 9\nsound = off\n");
  EXPECT_FALSE(fs::exists(At("hiscore3.dat")));

  // Without a file the run is the one the game has always made: nothing but
  // the tables appears.
  fs::remove(File());
  core::gameSettings = core::GameSettings{};
  ASSERT_EQ(Play("80 down ESC\n"), 0);
  EXPECT_TRUE(core::gameSettings.soundOn);
  EXPECT_EQ(core::gameSettings.laps, 3);
  EXPECT_FALSE(fs::exists(File()));
}

// A race on settings that are not the player's borrows the race's fields:
// a settings file written meanwhile (full screen toggled) keeps the
// player's, and the player's come back after it; the sound, the player's
// also in the race, stays as changed there.
TEST_F(SettingsTest, ARaceOnOthersSettingsLeavesTheFileThePlayers) {
  Write(File(), "[game]\ntrack = 2\nlaps = 9\nskid_marks = off\nsound = on\n");
  ASSERT_TRUE(OpenSettings(File(), true, {}).empty());
  StartGame();
  {
    const core::BorrowedRaceSettings demo(1, 3, true, 1);
    const core::BorrowedRaceSettings online(3, 6, true, 2);
    EXPECT_EQ(core::gameSettings.trackFileName, "bana3.lev");
    EXPECT_EQ(core::gameSettings.players, 2);
    core::gameSettings.soundOn = false;
    SaveSettings();
  }
  const std::string text = Read(File());
  for (const char* line :
       {"track = 2\n", "laps = 9\n", "skid_marks = off\n", "players = 1\n", "sound = off\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  const core::GameSettings& s = core::gameSettings;
  EXPECT_EQ(s.trackNumber, 2);
  EXPECT_EQ(s.trackFileName, "bana2.lev");
  EXPECT_EQ(s.laps, 9);
  EXPECT_FALSE(s.lakrisOn);
  EXPECT_EQ(s.players, 1);
  EXPECT_FALSE(s.soundOn);

  // The title's demo in a whole run: the file written in the middle of it.
  std::string duringDemo;
  platform::MachineConfig config = testing::QuietConfig();
  config.frameLimit = 20000;
  testing::DirectedMachine machine({{testing::Screen::Race, 50,
                                     [&](testing::DirectedMachine& m) {
                                       SaveSettings();
                                       duringDemo = Read(File());
                                       m.Close();
                                     }}},
                                   config);
  ASSERT_TRUE(OpenSettings(File(), true, {}).empty());
  EXPECT_EQ(shell::RunProgramOn(machine, false), 0);
  EXPECT_TRUE(machine.AllStepsDone()) << "no demo came";
  EXPECT_EQ(duringDemo, text);
}

}  // namespace
}  // namespace zelk::settings
