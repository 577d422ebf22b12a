#include "screens/help_screen.h"

#include <cstdint>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

struct HelpLine {
  int x;
  int y;
  const char* text;
  uint8_t colour;
};

// In drawing order; the underline is drawn twice, 2 pixels apart.
constexpr HelpLine kHelpLines[] = {
    {125, 45, "HELP MENU!", 249},
    {120, 49, "-----------", 249},
    {122, 49, "-----------", 249},
    {20, 60, "+/-            SOUND ON/OFF", 249},
    {20, 70, "H              SHOW HISCORE", 249},
    {20, 80, "F1             THIS MENU", 249},
    {20, 90, "F2             OPTIONS MENU", 249},
    {20, 100, "ESC            QUIT", 249},
    {76, 192, "PRESS ESC TO CONTINUE...", 252},
};

}  // namespace

void HelpScreen() {
  gfx::RestoreScreen();
  for (const HelpLine& line : kHelpLines) text::DrawText(line.x, line.y, line.colour, line.text);
  // Leave only once Esc is up again, so the title loop never sees it.
  dev::WaitForKeyPressAndRelease(dev::KEY_ESC);
  gfx::RestoreScreen();
}

}  // namespace zelk::screens
