// Captions: words in the game's font over the picture, for a player at the
// window or the page (DEMO, REPLAY, the driving keys). They never enter the
// screen's bytes: a race, its checksums and its frame dumps are the same
// with or without them, and headless or scripted runs show none.
#pragma once

#include <string>
#include <vector>

namespace zelk::text {

// Where a one-line caption stands: centred on the screen's top rows, above
// the race display at the bottom and the start light.
constexpr int CAPTION_Y = 2;
constexpr uint8_t CAPTION_COLOUR = 15;

// Lines from `y` down, each centred, one glyph's height and a row apart.
void ShowCaption(const std::vector<std::string>& lines, int y = CAPTION_Y);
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
