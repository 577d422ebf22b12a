// Captions: words in the game's font over the picture, for a player at the
// window or the page (DEMO, REPLAY, the driving keys). They never enter the
// screen's bytes: a race, its checksums and its frame dumps are the same
// with or without them, and headless or scripted runs show none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelk::text {

// Where a one-line caption stands: centred on the screen's top rows, above
// the race display at the bottom and the start light.
constexpr int CAPTION_Y = 2;
constexpr uint8_t CAPTION_COLOUR = 15;

// A line of a caption: where its first cell stands, and its colour.
struct CaptionText {
  int x = 0;
  int y = 0;
  std::string text;
  uint8_t colour = CAPTION_COLOUR;
};

// Each line one glyph's height and a row below the last.
constexpr int CAPTION_LINE_STEP = 9;

// Lines from `y` down, each centred, one glyph's height and a row apart.
void ShowCaption(const std::vector<std::string>& lines, int y = CAPTION_Y);
// Texts where they say; what lies off the screen is left out.
void ShowCaptionTexts(const std::vector<CaptionText>& texts);
void ClearCaption();

// A caption for as long as the scope lasts.
class CaptionScope {
 public:
  explicit CaptionScope(const std::vector<std::string>& lines, int y = CAPTION_Y) { ShowCaption(lines, y); }
  ~CaptionScope() { ClearCaption(); }
  CaptionScope(const CaptionScope&) = delete;
  CaptionScope& operator=(const CaptionScope&) = delete;
};

}  // namespace zelk::text
