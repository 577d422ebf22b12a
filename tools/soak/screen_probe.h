// Which screen of the game is up, told from the outside: from the wait the
// program is in, the race's running flag, the start light copied from the
// graphics sheet and the heading each screen draws in its own place and
// colour. The soak counts the screens it passes with it, and the tests of
// the ways out use it to stop the game on a given screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/faces/keys.h"
#include "platform/machine/machine.h"
#include "race/race_loop.h"
#include "gfx/buffers.h"
#include "text/draw_text.h"
#include "text/font.h"

namespace zelk::soak {

enum class Screen {
  TextMode,  // before the graphics mode and after it (the closing screen)
  Title,     // the title loop, its status line and the fades
  Help,
  Options,
  KeySetup,
  Hiscores,
  Countdown,
  Race,
  RaceStatistics,
  RaceSkipped,
  NameEntry,
  TrackError,
  Count
};

inline const char* ScreenName(Screen s) {
  static const char* const names[] = {"text mode",  "title",        "help",       "options",
                                      "key setup",  "hiscores",     "countdown",  "race",
                                      "statistics", "race skipped", "name entry", "track error"};
  return names[static_cast<int>(s)];
}

// The body pixels of a text drawn at (x, y): where it shows in `colour`.
class TextMark {
 public:
  TextMark(int x, int y, uint8_t colour, std::string_view text) : colour_(colour) {
    for (char c : text) {
      if (auto glyph = text::GlyphIndex(static_cast<uint8_t>(c))) {
        for (int row = 0; row < text::GLYPH_HEIGHT; ++row) {
          for (int column = 0; column < text::GLYPH_WIDTH; ++column) {
            const uint8_t code = text::GlyphPixel(*glyph, row, column);
            if (code != text::PIXEL_TRANSPARENT && code != text::PIXEL_SHADOW) {
              offsets_.push_back((y + row) * platform::SCREEN_WIDTH + x + column);
            }
          }
        }
      }
      x += text::GLYPH_ADVANCE;
    }
  }
  // Most of its pixels in its colour: lines drawn over a heading (the
  // underlines of the menus) may take a few.
  bool On(const uint8_t* screen) const {
    size_t hits = 0;
    for (int offset : offsets_) hits += screen[offset] == colour_;
    return hits * 10 >= offsets_.size() * 9;
  }

 private:
  uint8_t colour_;
  std::vector<int> offsets_;
};

// One of the four start-light images of the sheet in the top-left corner.
inline bool StartLightShown(const uint8_t* screen) {
  const uint8_t* sheet = gfx::SheetBuffer;
  if (sheet == nullptr) return false;
  constexpr int WIDTH = 30;
  constexpr int HEIGHT = 48;
  for (int image = 0; image < 4; ++image) {
    bool same = true;
    for (int y = 0; y < HEIGHT && same; ++y) {
      same = std::memcmp(screen + y * platform::SCREEN_WIDTH,
                         sheet + y * platform::SCREEN_WIDTH + image * WIDTH, WIDTH) == 0;
    }
    if (same) return true;
  }
  return false;
}

inline Screen ProbeScreen(platform::Machine& machine) {
  if (!machine.InGraphicsMode()) return Screen::TextMode;
  const std::string_view wait = machine.LastWait();
  if (wait == "EnterText") return Screen::NameEntry;
  if (wait == "SetupKeys") return Screen::KeySetup;
  if (wait == "OptionsMenu") return Screen::Options;
  if (platform::TheKeys().Racing()) return Screen::Race;
  static const TextMark help(125, 45, 249, "HELP MENU!");
  static const TextMark options(115, 45, 250, "OPTIONS MENU!");
  static const TextMark keySetup(80, 45, 250, "SETUP KEYS : PLAYER");
  static const TextMark hiscores(130, 53, 0xF0, "HISCORES");
  // The same screen showing the world records server's table (W).
  static const TextMark worldRecords(114, 53, 0xF0, "WORLD RECORDS");
  static const TextMark statistics(100, 50, 252, "RACE STATISTICS...");
  static const TextMark skipped(110, 70, 247, "RACE SKIPPED...");
  static const TextMark nameEntry(20, 85, 255, "ENTER YOUR NAME:");
  const uint8_t* screen = machine.Screen();
  if (wait == "WaitTicks" && StartLightShown(screen)) return Screen::Countdown;
  if (help.On(screen)) return Screen::Help;
  if (keySetup.On(screen)) return Screen::KeySetup;
  if (options.On(screen)) return Screen::Options;
  if (hiscores.On(screen) || worldRecords.On(screen)) return Screen::Hiscores;
  if (nameEntry.On(screen)) return Screen::NameEntry;
  if (statistics.On(screen)) return Screen::RaceStatistics;
  if (skipped.On(screen)) return Screen::RaceSkipped;
  // Only a track file that cannot be read waits for any key at all.
  if (wait == "waiting for any key press") return Screen::TrackError;
  return Screen::Title;
}

}  // namespace zelk::soak
