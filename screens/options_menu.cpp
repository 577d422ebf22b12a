#include "screens/options_menu.h"

#include <optional>
#include <string>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "net/connection.h"
#include "platform/faces/speaker.h"
#include "platform/faces/timer.h"
#include "platform/sound/speaker_model.h"
#include "screens/key_setup.h"
#include "settings/settings_file.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

constexpr int16_t FIRST_ROW = 60;
constexpr int16_t LAST_ROW = 180;
constexpr int16_t ROW_STEP = 15;
constexpr int16_t SOUND_ROW = 60;
constexpr int16_t LAKRIS_ROW = 75;
constexpr int16_t TRACK_ROW = 90;
constexpr int16_t LAPS_ROW = 105;
constexpr int16_t PLAYERS_ROW = 120;
constexpr int16_t KEYS1_ROW = 135;
constexpr int16_t KEYS2_ROW = 150;
constexpr int16_t RIVAL_ROW = 165;
constexpr int16_t GHOST_ROW = 180;
constexpr int LINE_X = 81;
constexpr int CURSOR_X = 30;
constexpr int VALUE_X = 168;
// The speaker's volume stands on the SOUND line, right of its value, and
// Left and Right change it there.
constexpr int VOLUME_X = 214;
constexpr int VOLUME_VALUE_X = VOLUME_X + 7 * text::GLYPH_ADVANCE;

constexpr uint8_t SELECTED_COLOUR = 255;
constexpr uint8_t LINE_COLOUR = 245;
constexpr uint8_t HEADING_COLOUR = 250;
constexpr uint8_t FOOTER_COLOUR = 252;
// The lines the host of an online race chooses, on the joining machine.
constexpr uint8_t HOSTS_COLOUR = 250;
constexpr uint8_t NOTE_COLOUR = 248;
constexpr int16_t FOOTER_Y = 192;
// Passes the note stays in place of the footer (2 s).
constexpr int NOTE_PASSES = 140;
const char* const HOSTS_NOTE = "THE HOST CHOOSES THESE FOR THE RACE";

const char* const TRACK_NAMES[4] = {"", "KALDMORA RACEWAY", "VIDMOSSA GRAVEL-PIT", "TRESKOGA STADIUM"};

void RestoreArea(int x, int y, int width, int height) {
  gfx::CopyRect(gfx::BackgroundBuffer, x, y, x, y, width, height);
}

const char* OnOff(bool on) { return on ? "ON   " : "OFF  "; }

// OFF, ROOKIE, PRO, ACE and round again.
core::RivalLevel NextRival(core::RivalLevel level) {
  return static_cast<core::RivalLevel>((static_cast<int>(level) + 1) % 4);
}

// What the lines show: the player's settings, and on the joining machine
// of an online race the host's choices for it, two players and all.
struct Shown {
  core::GameSettings settings;
  bool hosts = false;
  bool operator==(const Shown& o) const {
    const core::GameSettings &a = settings, &b = o.settings;
    return hosts == o.hosts && a.trackNumber == b.trackNumber && a.laps == b.laps &&
           a.lakrisOn == b.lakrisOn && a.players == b.players;
  }
};

Shown WhatIsShown(const net::Connection* online) {
  Shown shown{core::gameSettings, false};
  if (const std::optional<net::RaceSettings> race = online ? online->HostSettings() : std::nullopt) {
    shown.hosts = true;
    shown.settings.trackNumber = race->track;
    shown.settings.laps = race->laps;
    shown.settings.lakrisOn = race->lakris;
    shown.settings.players = 2;
  }
  return shown;
}

bool HostsLine(int16_t row) {
  return row == LAKRIS_ROW || row == TRACK_ROW || row == LAPS_ROW || row == PLAYERS_ROW;
}

std::optional<Shown> lastShown;
int notePasses = 0;

// One step of the volume on the SOUND line, heard at once when the sound
// is on; kept in the settings as the player leaves the screen.
void StepVolume(int step) {
  platform::SpeakerFace& speaker = platform::TheSpeaker();
  const int volume = speaker.SpeakerVolume() + step;
  dev::ClearKeys();
  if (volume < platform::SpeakerVoice::MIN_VOLUME || volume > platform::SpeakerVoice::MAX_VOLUME) return;
  speaker.SetSpeakerVolume(volume);
  settings::sound.volume = volume;
  RestoreArea(VOLUME_VALUE_X, SOUND_ROW, 20, 10);
  if (core::gameSettings.soundOn) {
    dev::SpeakerTone(600);
    dev::WaitTicks(10);
    dev::SpeakerOff();
  }
}

void MoveCursor(int16_t step) {
  RestoreArea(CURSOR_X, menuRow, 35, 10);
  dev::ClearKeys();
  menuRow = static_cast<int16_t>(menuRow + step);
}

// What Enter does on the selected line; the value's area is restored so the
// old value's pixels go.
void ActOnSelectedLine(const net::Connection* online) {
  core::GameSettings& s = core::gameSettings;
  if (WhatIsShown(online).hosts && HostsLine(menuRow)) {
    // Not the player's to change here: the note says whose they are.
    RestoreArea(0, FOOTER_Y, gfx::SCREEN_WIDTH, 8);
    notePasses = NOTE_PASSES;
    dev::ClearKeys();
    return;
  }
  switch (menuRow) {
    case SOUND_ROW:
      s.soundOn = !s.soundOn;
      RestoreArea(VALUE_X, SOUND_ROW, 30, 10);
      break;
    case LAKRIS_ROW:
      s.lakrisOn = !s.lakrisOn;
      RestoreArea(VALUE_X, LAKRIS_ROW, 30, 10);
      break;
    case TRACK_ROW:
      s.trackNumber = static_cast<int16_t>(s.trackNumber % 3 + 1);
      s.trackFileName = core::TrackFileNameFor(s.trackNumber);
      RestoreArea(VALUE_X, TRACK_ROW, 145, 10);
      break;
    case LAPS_ROW:
      s.laps = static_cast<int16_t>(s.laps + 3 >= 12 ? 3 : s.laps + 3);
      RestoreArea(VALUE_X, LAPS_ROW, 20, 10);
      break;
    case PLAYERS_ROW:
      s.players = static_cast<int16_t>(3 - s.players);
      RestoreArea(VALUE_X, PLAYERS_ROW, 30, 10);
      break;
    case KEYS1_ROW:
      SetupKeys(1);
      settings::SaveSettings();
      gfx::RestoreScreen();
      break;
    case KEYS2_ROW:
      SetupKeys(2);
      settings::SaveSettings();
      gfx::RestoreScreen();
      break;
    case RIVAL_ROW:
      s.rival = NextRival(s.rival);
      RestoreArea(VALUE_X, RIVAL_ROW, 50, 10);
      break;
    case GHOST_ROW:
      if (s.recordsServer.empty()) {
        s.ghostOn = !s.ghostOn;
        RestoreArea(VALUE_X, GHOST_ROW, 30, 10);
      } else {
        // With a records server: ON, WORLD (the world record's), OFF.
        const bool world = s.ghostOn && !s.worldGhost;
        s.ghostOn = world || !s.ghostOn;
        s.worldGhost = world;
        RestoreArea(VALUE_X, GHOST_ROW, 40, 10);
      }
      break;
    default:
      break;
  }
  dev::ClearKeys();
}

std::string TrackLine(int track) {
  return std::string("TRACK      : ") + (track >= 1 && track <= 3 ? TRACK_NAMES[track] : "");
}

void DrawLines(int16_t selected, const net::Connection* online) {
  const Shown shown = WhatIsShown(online);
  // The host's choices changed, or came or went: their lines are drawn anew.
  if (lastShown && (lastShown->hosts || shown.hosts) && !(*lastShown == shown)) {
    for (int16_t row : {LAKRIS_ROW, TRACK_ROW, LAPS_ROW, PLAYERS_ROW}) {
      RestoreArea(LINE_X, row, gfx::SCREEN_WIDTH - LINE_X, 10);
    }
  }
  lastShown = shown;
  const core::GameSettings& s = shown.settings;
  auto colour = [selected, &shown](int16_t row) {
    if (row == selected) return SELECTED_COLOUR;
    return shown.hosts && HostsLine(row) ? HOSTS_COLOUR : LINE_COLOUR;
  };
  text::DrawText(LINE_X, SOUND_ROW, colour(SOUND_ROW), std::string("SOUND      : ") + OnOff(s.soundOn));
  text::DrawText(VOLUME_X, SOUND_ROW, colour(SOUND_ROW), "VOLUME");
  text::DrawInt(VOLUME_VALUE_X, SOUND_ROW, colour(SOUND_ROW),
                static_cast<int16_t>(platform::TheSpeaker().SpeakerVolume()));
  text::DrawText(LINE_X, LAKRIS_ROW, colour(LAKRIS_ROW), std::string("LAKRIS     : ") + OnOff(s.lakrisOn));
  text::DrawText(LINE_X, TRACK_ROW, colour(TRACK_ROW), TrackLine(s.trackNumber));
  text::DrawText(LINE_X, LAPS_ROW, colour(LAPS_ROW), "LAPS       :     ");
  text::DrawInt(172, LAPS_ROW, colour(LAPS_ROW), s.laps);
  text::DrawText(LINE_X, PLAYERS_ROW, colour(PLAYERS_ROW),
                 s.players == 2 ? "PLAYERS    : TWO " : "PLAYERS    : ONE ");
  text::DrawText(LINE_X, KEYS1_ROW, colour(KEYS1_ROW), "SETUP KEYS : PLAYER1");
  text::DrawText(LINE_X, KEYS2_ROW, colour(KEYS2_ROW), "SETUP KEYS : PLAYER2");
  text::DrawText(LINE_X, RIVAL_ROW, colour(RIVAL_ROW),
                 std::string("RIVAL      : ") + core::RivalName(s.rival));
  const bool worldGhost = s.ghostOn && s.worldGhost && !s.recordsServer.empty();
  text::DrawText(LINE_X, GHOST_ROW, colour(GHOST_ROW),
                 std::string("GHOST      : ") + (worldGhost ? "WORLD" : OnOff(s.ghostOn)));
}

void DrawFrame() {
  text::DrawText(115, 45, HEADING_COLOUR, "OPTIONS MENU!");
  text::DrawText(110, 49, HEADING_COLOUR, "--------------");
  text::DrawText(112, 49, HEADING_COLOUR, "--------------");
}

void MenuPass(const net::Connection* online) {
  // The highlight is decided before the keys move the cursor, so it follows
  // the cursor one pass later.
  const int16_t selected = menuRow;
  text::DrawText(CURSOR_X, menuRow, SELECTED_COLOUR, "*");
  if (dev::KeyDown[dev::KEY_DOWN] == 1 && menuRow < LAST_ROW) MoveCursor(ROW_STEP);
  if (dev::KeyDown[dev::KEY_UP] == 1 && menuRow > FIRST_ROW) MoveCursor(-ROW_STEP);
  if (dev::KeyDown[dev::KEY_ENTER] == 1) ActOnSelectedLine(online);
  if (menuRow == SOUND_ROW && dev::KeyDown[dev::KEY_LEFT] == 1) StepVolume(-1);
  if (menuRow == SOUND_ROW && dev::KeyDown[dev::KEY_RIGHT] == 1) StepVolume(1);
  DrawFrame();
  DrawLines(selected, online);
  if (notePasses > 0) {
    const int width = text::GLYPH_ADVANCE * static_cast<int>(std::string(HOSTS_NOTE).size());
    text::DrawText((gfx::SCREEN_WIDTH - width) / 2, FOOTER_Y, NOTE_COLOUR, HOSTS_NOTE);
    if (--notePasses == 0) RestoreArea(0, FOOTER_Y, gfx::SCREEN_WIDTH, 8);
    return;
  }
  text::DrawText(76, FOOTER_Y, FOOTER_COLOUR, "PRESS ESC TO CONTINUE...");
}

}  // namespace

int16_t menuRow = FIRST_ROW;

void OptionsMenu(const net::Connection* online) {
  menuRow = FIRST_ROW;
  lastShown.reset();
  notePasses = 0;
  gfx::RestoreScreen();
  do {
    MenuPass(online);
    platform::TheTimer().Idle("OptionsMenu");
  } while (dev::KeyDown[dev::KEY_ESC] != 1);
  dev::WaitUntilKeyUp(dev::KEY_ESC);
  gfx::RestoreScreen();
  hiscore::BindHiscoreFile(hiscore::HiscoreFileNameFor(core::gameSettings.laps));
  hiscore::EnsureHiscoreFile();
  settings::SaveSettings();
}

}  // namespace zelk::screens
