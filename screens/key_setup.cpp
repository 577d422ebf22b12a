/*
 * Walks a player through the five driving actions, taking a key press for each. ACTION_ROWS ties
 * each label to the settings field it changes, so drawing and binding share one table. DrawKeyName
 * doubles as the test of a key: one without a name is refused. Accepted keys go straight into
 * core::gameSettings; saving them is left to the caller.
 */
#include "screens/key_setup.h"

#include "core/settings.h"
#include "dev/key_names.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/faces/timer.h"
#include "race/car.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

struct ActionRow {
  int16_t y;
  const char* label;
  // A pointer to member, so the same table serves whichever player's keys it is applied to.
  uint16_t core::DrivingKeys::*binding;
};

constexpr ActionRow ACTION_ROWS[5] = {
    {60, "TURN LEFT  :", &core::DrivingKeys::left},       {75, "TURN RIGHT :", &core::DrivingKeys::right},
    {90, "ACCELERATE :", &core::DrivingKeys::accelerate}, {105, "BRAKE      :", &core::DrivingKeys::brake},
    {120, "REVERSE    :", &core::DrivingKeys::reverse},
};

constexpr int NAME_X = 140;
constexpr uint8_t LABEL_COLOUR = 255;
constexpr uint8_t NAME_COLOUR = 251;
constexpr uint8_t HEADING_COLOUR = 250;
constexpr uint8_t FOOTER_COLOUR = 252;

void DrawSetupScreen(int16_t player) {
  gfx::RestoreScreen();
  text::DrawText(80, 45, HEADING_COLOUR, "SETUP KEYS : PLAYER");
  text::DrawInt(221, 45, HEADING_COLOUR, player);
  text::DrawText(75, 49, HEADING_COLOUR, "------------------------");
  text::DrawText(77, 49, HEADING_COLOUR, "------------------------");
  for (const ActionRow& row : ACTION_ROWS) text::DrawText(20, row.y, LABEL_COLOUR, row.label);
  text::DrawText(111, 190, FOOTER_COLOUR, "ESC TO QUIT!!!");
}

void WaitForKeyPress() {
  while (!dev::TakeKeyPress()) platform::TheTimer().Idle("SetupKeys");
}

}  // namespace

bool DrawKeyName(int16_t y, uint8_t scanCode) {
  const char* name = dev::NameOfKey(scanCode);
  if (name == nullptr) return false;
  text::DrawText(NAME_X, y, NAME_COLOUR, name);
  return true;
}

void SetupKeys(int16_t player) {
  core::DrivingKeys& car = core::gameSettings.keys[player];
  DrawSetupScreen(player);
  dev::ClearKeys();
  for (const ActionRow& row : ACTION_ROWS) DrawKeyName(row.y, static_cast<uint8_t>(car.*row.binding & 0xFF));
  int r = 0;
  for (;;) {
    WaitForKeyPress();
    // Tested before anything is erased: rows already accepted keep their new keys, the rest their
    // old ones.
    if (dev::lastKeyPressed == dev::KEY_ESC) return;
    const ActionRow& row = ACTION_ROWS[r];
    // The old name goes first, since a shorter one would not cover its tail. A refused key leaves
    // r alone, so the same row waits again.
    gfx::CopyRect(gfx::BackgroundBuffer, NAME_X, row.y, NAME_X, row.y, 120, 8);
    if (DrawKeyName(row.y, dev::lastKeyPressed)) {
      car.*row.binding = dev::lastKeyPressed;
      dev::ClearKeys();
      if (r == 4) return;
      ++r;
    }
  }
}

}  // namespace zelk::screens
