#include "core/status_line.h"

#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "text/draw_text.h"

namespace zelk::core {

int16_t statusCountdown = 0;

void RestoreStrip(int top) {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, top, 0, top, gfx::SCREEN_WIDTH, STRIP_ROWS);
}

void ShowStatus(const std::string& message, uint8_t colour) {
  RestoreStrip(STATUS_Y);
  // Centred; a message too wide for the screen wraps round as an unsigned
  // 16-bit number would and lands well off to the right.
  const auto width = static_cast<uint16_t>(gfx::SCREEN_WIDTH - text::GLYPH_ADVANCE * message.size());
  text::DrawText(width / 2, STATUS_Y, colour, message);
  statusCountdown = STATUS_FRAMES;
}

}  // namespace zelk::core
