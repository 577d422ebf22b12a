#include "screens/key_hint.h"

#include <algorithm>
#include <string_view>

#include "core/settings.h"
#include "dev/key_names.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_state.h"
#include "race/track_data.h"
#include "replay/replay_player.h"
#include "settings/settings_file.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

struct KeyLine {
  const char* label;
  uint16_t core::DrivingKeys::*binding;
};
constexpr KeyLine KEY_LINES[] = {
    {"LEFT", &core::DrivingKeys::left},   {"RIGHT", &core::DrivingKeys::right},
    {"ACCELERATE", &core::DrivingKeys::accelerate}, {"BRAKE", &core::DrivingKeys::brake},
    {"REVERSE", &core::DrivingKeys::reverse},
};
// The labels' column is this many cells wide, the key's name after it.
constexpr int LABEL_CELLS = 11;
// A column at its widest: the label and the longest name ("RIGHT ARROW"),
// so that two fit side by side.
constexpr int COLUMN_CELLS = LABEL_CELLS + 11;
constexpr uint8_t KEY_COLOUR = 9;
// The hint's first row above the grid's half (below the start light, whose
// corner the two columns' headings stand clear of), or below it.
constexpr int TOP_HINT_Y = 47;
constexpr int BOTTOM_HINT_Y = 116;

// A key's name as the key setup shows it, the letters' " KEY" left out.
std::string ShortName(uint16_t code) {
  const char* name = dev::NameOfKey(static_cast<uint8_t>(code & 0xFF));
  if (name == nullptr) return "?";
  std::string_view n(name);
  if (n.ends_with(" KEY")) n.remove_suffix(4);
  return std::string(n);
}

int Centred(int left, int width, const std::string& text) {
  return left + (width - text::GLYPH_ADVANCE * static_cast<int>(text.size())) / 2;
}

}  // namespace

std::vector<int> PlayersToHint() {
  std::vector<int> players;
  if (!settings::SettingsKept()) return players;
  for (int k = 1; k <= 2; ++k) {
    if (race::CarRaces(k) && race::DriverOf(k) == race::Driver::Player && !core::gameSettings.keyHintShown[k])
      players.push_back(k);
  }
  return players;
}

std::vector<text::CaptionText> KeyHintTexts(const race::TrackData& track, const std::vector<int>& players) {
  std::vector<text::CaptionText> texts;
  if (players.empty()) return texts;
  // The half of the screen the cars' grid is not in.
  const bool gridHigh = track.car1StartY < gfx::SCREEN_HEIGHT / 2;
  const int top = gridHigh ? BOTTOM_HINT_Y : TOP_HINT_Y;
  const int columns = static_cast<int>(players.size());
  for (int c = 0; c < columns; ++c) {
    const int player = players[static_cast<size_t>(c)];
    // As wide as its longest line, centred in its half (or the screen).
    std::vector<std::string> names;
    int cells = 0;
    for (const KeyLine& line : KEY_LINES) {
      names.push_back(ShortName(core::gameSettings.keys[player].*line.binding));
      cells = std::max(cells, LABEL_CELLS + static_cast<int>(names.back().size()));
    }
    const int width = std::min(cells, COLUMN_CELLS) * text::GLYPH_ADVANCE;
    const int area = gfx::SCREEN_WIDTH / columns;
    const int left = c * area + (area - width) / 2;
    const std::string heading = "PLAYER " + std::to_string(player) + " KEYS";
    texts.push_back({Centred(left, width, heading), top, heading});
    int y = top + text::CAPTION_LINE_STEP;
    for (size_t i = 0; i < names.size(); ++i) {
      texts.push_back({left, y, KEY_LINES[i].label});
      texts.push_back({left + LABEL_CELLS * text::GLYPH_ADVANCE, y, names[i], KEY_COLOUR});
      y += text::CAPTION_LINE_STEP;
    }
  }
  return texts;
}

void KeyHint::CountdownStarts(const race::RaceState& race) {
  const std::vector<int> players = PlayersToHint();
  if (players.empty()) return;
  text::ShowCaptionTexts(KeyHintTexts(race.track, players));
  showing_ = true;
}

void KeyHint::Clear() {
  if (showing_) text::ClearCaption();
  showing_ = false;
}

void KeyHint::RaceStarts(race::RaceState& race) {
  (void)race;
  Clear();
}

void KeyHint::RaceEnds(const race::RaceState& race, uint32_t frames) {
  (void)frames;
  Clear();
  // A race watched again (a replay, the title's demo) is no player's.
  if (!settings::SettingsKept() || replay::Watching() || race.whoDrives.demo) return;
  // A player who has finished a race has found the keys.
  bool marked = false;
  for (int k = 1; k <= 2; ++k) {
    if (race::CarRaces(k) && race::DriverOf(k) == race::Driver::Player && race.cars[k].finished &&
        !core::gameSettings.keyHintShown[k]) {
      core::gameSettings.keyHintShown[k] = true;
      marked = true;
    }
  }
  if (marked) settings::SaveSettings();
}

namespace {
KeyHint& TheKeyHint() {
  static KeyHint hint;
  return hint;
}
}  // namespace

KeyHintConnected::KeyHintConnected() { race::AddRaceSession(&TheKeyHint()); }
KeyHintConnected::~KeyHintConnected() { race::RemoveRaceSession(&TheKeyHint()); }

}  // namespace zelk::screens
