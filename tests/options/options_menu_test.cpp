#include "screens/options_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hiscore_check.h"
#include "menu_fixture.h"
#include "platform/faces/speaker.h"
#include "settings/settings_file.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

using testing::MenuTest;
using testing::Screen;

// Each setting as it changes from frame to frame.
std::vector<int> g_tracks, g_laps, g_players, g_rows, g_rivals, g_volumes;
std::vector<std::string> g_trackFiles;

template <typename T>
void NoteChange(std::vector<T>& seen, const T& value) {
  if (seen.empty() || seen.back() != value) seen.push_back(value);
}

void NoteSettings(uint64_t) {
  const core::GameSettings& s = core::gameSettings;
  NoteChange(g_tracks, static_cast<int>(s.trackNumber));
  NoteChange(g_trackFiles, s.trackFileName);
  NoteChange(g_laps, static_cast<int>(s.laps));
  NoteChange(g_players, static_cast<int>(s.players));
  NoteChange(g_rows, static_cast<int>(menuRow));
  NoteChange(g_rivals, static_cast<int>(s.rival));
  NoteChange(g_volumes, platform::TheSpeaker().SpeakerVolume());
}

// "F down KEY" and "F+1 up KEY" for each key, two frames apart.
std::string Presses(uint64_t first, const std::vector<std::string>& keys) {
  std::string script;
  for (const std::string& key : keys) {
    script += std::to_string(first) + " down " + key + "\n" + std::to_string(first + 1) + " up " + key + "\n";
    first += 2;
  }
  return script;
}

class OptionsMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    g_tracks.clear(), g_laps.clear(), g_players.clear(), g_rows.clear(), g_trackFiles.clear();
    g_rivals.clear(), g_volumes.clear();
    EveryFrame(&NoteSettings);
  }
};

TEST_F(OptionsMenuTest, EnterCyclesTrackLapsAndPlayers) {
  Start(Presses(2, {"DOWN", "DOWN", "ENTER", "ENTER", "ENTER", "DOWN", "ENTER", "ENTER", "ENTER", "DOWN",
                    "ENTER", "ENTER", "ESC"}),
        1);
  OptionsMenu();
  EXPECT_EQ(g_tracks, (std::vector<int>{1, 2, 3, 1}));
  EXPECT_EQ(g_trackFiles, (std::vector<std::string>{"bana1.lev", "bana2.lev", "bana3.lev", "bana1.lev"}));
  EXPECT_EQ(g_laps, (std::vector<int>{3, 6, 9, 3}));
  EXPECT_EQ(g_players, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(g_rows, (std::vector<int>{60, 75, 90, 105, 120}));
  EXPECT_TRUE(core::gameSettings.soundOn);
  EXPECT_TRUE(core::gameSettings.lakrisOn);
  // Leaving puts the bare picture back and binds the three-lap table.
  EXPECT_EQ(CurrentScreen(), BackgroundScreen());
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore1.dat");
}

TEST_F(OptionsMenuTest, LeavingWithSixLapsCreatesTheSixLapTable) {
  core::gameSettings.trackNumber = 3;
  core::gameSettings.trackFileName = "bana3.lev";
  Start(Presses(2, {"DOWN", "DOWN", "DOWN", "ENTER", "ESC"}), 1);
  OptionsMenu();
  EXPECT_EQ(core::gameSettings.laps, 6);
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore2.dat");
  ExpectDefaultTable("hiscore2.dat", 2);
  EXPECT_FALSE(std::filesystem::exists("hiscore1.dat"));
}

TEST_F(OptionsMenuTest, LeavingWithoutAChangeStillBindsAndCreates) {
  hiscore::BindHiscoreFile("hiscore3.dat");
  Start("3 up ESC\n", 1);
  Machine().InjectKey(dev::KEY_ESC);  // Esc held as the screen opens
  OptionsMenu();
  EXPECT_EQ(hiscore::hiscoreFile, "hiscore1.dat");
  ExpectDefaultTable("hiscore1.dat", 1);
  ASSERT_FALSE(Captured().empty());
  EXPECT_GT(CountColour(Captured(), 250, 110, 45, 100, 12), 0);  // one pass was drawn
  EXPECT_EQ(CurrentScreen(), BackgroundScreen());
  // The Esc that closed the screen is gone before the title loop looks.
  EXPECT_EQ(dev::KeyDown[dev::KEY_ESC], 0);
}

TEST_F(OptionsMenuTest, TheCursorStopsAtBothEnds) {
  std::vector<std::string> keys = {"UP"};
  for (int i = 0; i < 10; ++i) keys.push_back("DOWN");
  keys.push_back("ESC");
  Start(Presses(2, keys), 1);
  OptionsMenu();
  EXPECT_EQ(g_rows, (std::vector<int>{60, 75, 90, 105, 120, 135, 150, 165, 180}));
}

// The rival's line: OFF, ROOKIE, PRO, ACE and OFF again, each value drawn
// without a trace of the one before.
TEST_F(OptionsMenuTest, EnterCyclesTheRival) {
  std::vector<std::string> keys(7, "DOWN");
  for (int i = 0; i < 4; ++i) keys.push_back("ENTER");
  keys.push_back("ESC");
  Start(Presses(2, keys), 20);
  OptionsMenu();
  EXPECT_EQ(g_rivals, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(core::gameSettings.rival, core::RivalLevel::Off);

  // Frame 20 is after the second Enter: PRO, selected.
  ASSERT_FALSE(Captured().empty());
  Screen line(Captured());
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  text::DrawText(81, 165, 255, "RIVAL      : PRO");
  for (int y = 165; y < 175; ++y) {
    for (int x = 81; x < 320; ++x) {
      ASSERT_EQ(line[y * 320 + x], CurrentScreen()[y * 320 + x]) << x << "," << y;
    }
  }
}

// The screen as a player sees it: heading, nine lines, the selected one
// bright, the cursor beside it, and values redrawn without the old ones.
TEST_F(OptionsMenuTest, DrawsTheMenuAndRedrawsChangedValuesCleanly) {
  // Sound off, down to "LAKRIS", captured a few frames later.
  Start(Presses(2, {"ENTER", "DOWN"}) + Presses(20, {"ESC"}), 10);
  OptionsMenu();
  ASSERT_FALSE(Captured().empty());

  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  text::DrawText(30, 75, 255, "*");
  text::DrawText(115, 45, 250, "OPTIONS MENU!");
  text::DrawText(110, 49, 250, "--------------");
  text::DrawText(112, 49, 250, "--------------");
  text::DrawText(81, 60, 245, "SOUND      : OFF  ");
  text::DrawText(214, 60, 245, "VOLUME");
  text::DrawText(263, 60, 245, "7");
  text::DrawText(81, 75, 255, "LAKRIS     : ON   ");
  text::DrawText(81, 90, 245, "TRACK      : KALDMORA RACEWAY");
  text::DrawText(81, 105, 245, "LAPS       :     ");
  text::DrawText(172, 105, 245, "3");
  text::DrawText(81, 120, 245, "PLAYERS    : ONE ");
  text::DrawText(81, 135, 245, "SETUP KEYS : PLAYER1");
  text::DrawText(81, 150, 245, "SETUP KEYS : PLAYER2");
  text::DrawText(81, 165, 245, "RIVAL      : OFF");
  text::DrawText(81, 180, 245, "GHOST      : ON   ");
  text::DrawText(76, 192, 252, "PRESS ESC TO CONTINUE...");
  EXPECT_TRUE(Captured() == CurrentScreen());
  EXPECT_FALSE(core::gameSettings.soundOn);
}

// The volume on the SOUND line: Right and Left step it from 7 up to 10 and
// no further and back, heard at once and kept for the settings; on another
// line they do nothing. A shorter number leaves no trace of a longer one.
// (With the sound off: no beep, which waits on a timer this screen alone
// has not got.)
TEST_F(OptionsMenuTest, LeftAndRightOnTheSoundLineSetTheVolume) {
  core::gameSettings.soundOn = false;
  std::string script;
  uint64_t frame = 2;
  for (const char* key : {"RIGHT", "RIGHT", "RIGHT", "RIGHT", "LEFT", "DOWN", "LEFT", "RIGHT", "ESC"}) {
    script += std::to_string(frame) + " down " + key + "\n" + std::to_string(frame + 1) + " up " + key + "\n";
    frame += 20;
  }
  Start(script, 95);
  OptionsMenu();
  EXPECT_EQ(g_volumes, (std::vector<int>{7, 8, 9, 10, 9}));
  EXPECT_EQ(settings::sound.volume, 9);
  EXPECT_EQ(menuRow, 75);

  // Frame 95 is after the Left from 10: VOLUME 9, the line selected.
  ASSERT_FALSE(Captured().empty());
  Screen line(Captured());
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  text::DrawText(81, 60, 255, "SOUND      : OFF  ");
  text::DrawText(214, 60, 255, "VOLUME");
  text::DrawText(263, 60, 255, "9");
  for (int y = 60; y < 70; ++y) {
    for (int x = 81; x < 320; ++x) {
      ASSERT_EQ(line[y * 320 + x], CurrentScreen()[y * 320 + x]) << x << "," << y;
    }
  }
}

// The ghost's line, the last: Enter turns it off and on again, each value
// drawn without a trace of the one before.
TEST_F(OptionsMenuTest, EnterTogglesTheGhost) {
  std::vector<std::string> keys(8, "DOWN");
  keys.push_back("ENTER");
  keys.push_back("ESC");
  Start(Presses(2, keys), 20);
  OptionsMenu();
  EXPECT_FALSE(core::gameSettings.ghostOn);
  ASSERT_FALSE(Captured().empty());
  Screen line(Captured());
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, gfx::SCREEN_BYTES);
  text::DrawText(81, 180, 255, "GHOST      : OFF  ");
  for (int y = 180; y < 190; ++y) {
    for (int x = 81; x < 320; ++x) {
      ASSERT_EQ(line[y * 320 + x], CurrentScreen()[y * 320 + x]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zelk::screens
