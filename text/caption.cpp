/*
 * Centres caption lines, draws them with their outline into a fresh zeroed layer of the screen's
 * size, and hands the whole layer to the platform's screen; clearing hands over an empty one
 * instead.
 */
#include "text/caption.h"

#include "platform/faces/screen.h"
#include "platform/pc/hardware.h"
#include "text/draw_text.h"
#include "text/font.h"

namespace zelk::text {

void ShowCaption(const std::vector<std::string>& lines, int y) {
  std::vector<CaptionText> texts;
  for (const std::string& line : lines) {
    const int width = GLYPH_ADVANCE * static_cast<int>(line.size());
    // Ten characters take 70 pixels and start at x 125 on a 320-pixel screen; a line too wide to
    // centre starts at the left edge.
    const int x = width < platform::SCREEN_WIDTH ? (platform::SCREEN_WIDTH - width) / 2 : 0;
    texts.push_back({x, y, line});
    y += CAPTION_LINE_STEP;
  }
  ShowCaptionTexts(texts);
}

void ShowCaptionTexts(const std::vector<CaptionText>& texts) {
  std::vector<uint8_t> layer(platform::SCREEN_BYTES, 0);
  for (const CaptionText& t : texts) {
    if (t.y < 0 || t.y + GLYPH_HEIGHT > platform::SCREEN_HEIGHT) continue;
    // Ringed by the shadow's colour, so that it reads over any picture.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) DrawTextOn(layer.data(), t.x + dx, t.y + dy, SHADOW_COLOUR, t.text);
    }
    DrawTextOn(layer.data(), t.x, t.y, t.colour, t.text);
  }
  platform::TheScreen().SetCaption(std::move(layer));
}

void ClearCaption() { platform::TheScreen().SetCaption({}); }

}  // namespace zelk::text
