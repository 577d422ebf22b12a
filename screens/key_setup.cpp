#include "screens/key_setup.h"

#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "platform/machine.h"
#include "race/car.h"
#include "gfx/buffers.h"
#include "text/draw_text.h"

namespace zelk::screens {
namespace {

struct KeyName {
  uint8_t scanCode;
  const char* name;
};

// The keys a car can be driven with.
constexpr KeyName KEY_NAMES[32] = {
    {29, "CTRL KEY"},   {56, "ALT KEY"}, {75, "LEFT ARROW"}, {77, "RIGHT ARROW"}, {72, "UP ARROW"},
    {80, "DOWN ARROW"}, {30, "A KEY"},   {48, "B KEY"},      {46, "C KEY"},       {32, "D KEY"},
    {18, "E KEY"},      {33, "F KEY"},   {34, "G KEY"},      {35, "H KEY"},       {23, "I KEY"},
    {36, "J KEY"},      {37, "K KEY"},   {38, "L KEY"},      {50, "M KEY"},       {49, "N KEY"},
    {24, "O KEY"},      {25, "P KEY"},   {16, "Q KEY"},      {19, "R KEY"},       {31, "S KEY"},
    {20, "T KEY"},      {22, "U KEY"},   {47, "V KEY"},      {17, "W KEY"},       {45, "X KEY"},
    {21, "Y KEY"},      {44, "Z KEY"},
};

struct ActionRow {
  int16_t y;
  const char* label;
  uint16_t race::Car::*binding;
};

constexpr ActionRow ACTION_ROWS[5] = {
    {60, "TURN LEFT  :", &race::Car::keyLeft},       {75, "TURN RIGHT :", &race::Car::keyRight},
    {90, "ACCELERATE :", &race::Car::keyAccelerate}, {105, "BRAKE      :", &race::Car::keyBrake},
    {120, "REVERSE    :", &race::Car::keyReverse},
};

constexpr int NAME_X = 140;
constexpr uint8_t LABEL_COLOUR = 255;
constexpr uint8_t NAME_COLOUR = 251;
constexpr uint8_t HEADING_COLOUR = 250;
constexpr uint8_t FOOTER_COLOUR = 252;

void DrawSetupScreen(int16_t player) {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, 0, 0, 0, gfx::SCREEN_WIDTH, gfx::SCREEN_HEIGHT);
  text::DrawText(80, 45, HEADING_COLOUR, "SETUP KEYS : PLAYER");
  text::DrawInt(221, 45, HEADING_COLOUR, player);
  text::DrawText(75, 49, HEADING_COLOUR, "------------------------");
  text::DrawText(77, 49, HEADING_COLOUR, "------------------------");
  for (const ActionRow& row : ACTION_ROWS) text::DrawText(20, row.y, LABEL_COLOUR, row.label);
  text::DrawText(111, 190, FOOTER_COLOUR, "ESC TO QUIT!!!");
}

void WaitForKeyPress() {
  while (!dev::TakeKeyPress()) platform::TheMachine().Idle("SetupKeys");
}

}  // namespace

bool DrawKeyName(int16_t y, uint8_t scanCode) {
  for (const KeyName& key : KEY_NAMES) {
    if (key.scanCode == scanCode) {
      text::DrawText(NAME_X, y, NAME_COLOUR, key.name);
      return true;
    }
  }
  return false;
}

void SetupKeys(int16_t player) {
  race::Car& car = race::cars[player];
  DrawSetupScreen(player);
  dev::ClearKeys();
  for (const ActionRow& row : ACTION_ROWS) DrawKeyName(row.y, static_cast<uint8_t>(car.*row.binding & 0xFF));
  int r = 0;
  for (;;) {
    WaitForKeyPress();
    if (dev::lastKeyPressed == dev::KEY_ESC) return;
    const ActionRow& row = ACTION_ROWS[r];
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
