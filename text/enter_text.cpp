#include "text/enter_text.h"

#include <algorithm>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/faces/keys.h"
#include "platform/faces/timer.h"
#include "text/draw_text.h"

namespace zelk::text {
namespace {

constexpr uint8_t CHAR_BACKSPACE = 8;
constexpr uint8_t CHAR_ENTER = 13;
// The line is a string of at most 255 characters, whatever the caller asks.
constexpr int MAX_LINE = 255;

bool entering = false;

// Set while a line is typed, whichever way EnterText is left.
struct Entering {
  Entering() { entering = true; }
  ~Entering() { entering = false; }
};

// The next character from the system's keyboard queue; waits for one.
uint8_t ReadTypedChar() {
  uint8_t code = 0;
  while (!platform::TheKeys().TakeTypedChar(code)) platform::TheTimer().Idle("EnterText");
  return code;
}

// Lower-case letters are taken as capitals, the Swedish ones included.
uint8_t ToCapital(uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 'a' + 'A');
  switch (code) {
    case 134:
      return 143;  // å -> Å
    case 132:
      return 142;  // ä -> Ä
    case 148:
      return 153;  // ö -> Ö
    default:
      return code;
  }
}

}  // namespace

bool EnteringText() { return entering; }

void EnterText(int x, int y, uint16_t maxLength, uint8_t colour, std::string& text) {
  const Entering typing;
  textCursor = static_cast<uint16_t>(y * gfx::SCREEN_WIDTH + x);
  textColour = colour;
  dev::RemoveKeyboard();
  text.clear();
  const int limit = std::min<int>(maxLength, MAX_LINE);
  int count = 0;
  uint8_t code = 0;
  do {
    code = ToCapital(ReadTypedChar());
    if (code == CHAR_BACKSPACE) {
      if (count > 0) {
        --count;
        x -= GLYPH_ADVANCE;
        textCursor = static_cast<uint16_t>(textCursor - GLYPH_ADVANCE);
        text.pop_back();
        // The last glyph goes by putting the picture under it back.
        gfx::CopyRect(gfx::BackgroundBuffer, x, y, x, y, 8, 8);
      }
    } else if (count < limit && DrawGlyph(code) == 1) {
      text.push_back(static_cast<char>(code));
      x += GLYPH_ADVANCE;
      ++count;
    }
  } while (code != CHAR_ENTER);
  dev::InstallKeyboard();
}

}  // namespace zelk::text
