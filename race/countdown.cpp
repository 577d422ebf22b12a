// The start light: four images from the graphics sheet, "GET READY!", two
// low beeps and a high one with "GO!". 4.6 seconds, with sound or without.
#include "core/settings.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "race/race_phases.h"
#include "text/draw_text.h"

namespace zelk::race {
namespace {

constexpr uint8_t MESSAGE_COLOUR = 253;
constexpr int MESSAGE_Y = 100;
constexpr int MESSAGE_ROWS = 10;

// The tone sounds only with sound on; the waits around it run either way.
void Beep(uint16_t hz) {
  if (core::gameSettings.soundOn) dev::SpeakerTone(hz);
}

void RestoreMessageArea(int x, int width) {
  gfx::CopyRect(gfx::BackgroundBuffer, x, MESSAGE_Y, x, MESSAGE_Y, width, MESSAGE_ROWS);
}

}  // namespace

void ShowStartLight(int image) {
  gfx::CopyRect(gfx::SheetBuffer, (image - 1) * gfx::LIGHT_WIDTH, 0, 0, 0, gfx::LIGHT_WIDTH,
                gfx::LIGHT_HEIGHT);
}

void CountDown() {
  ShowStartLight(1);
  dev::WaitTicks(100);

  ShowStartLight(2);
  text::DrawText(125, MESSAGE_Y, MESSAGE_COLOUR, "GET READY!");
  Beep(450);
  dev::WaitTicks(80);
  dev::SpeakerOff();
  dev::WaitTicks(50);

  ShowStartLight(3);
  Beep(450);
  dev::WaitTicks(80);
  dev::SpeakerOff();
  dev::WaitTicks(50);

  ShowStartLight(4);
  RestoreMessageArea(125, 200);  // erases "GET READY!"
  text::DrawText(150, MESSAGE_Y, MESSAGE_COLOUR, "GO!");
  Beep(600);
  dev::WaitTicks(100);
  dev::SpeakerOff();
  RestoreMessageArea(150, 180);

  dev::ResetStopwatch(1);
}

}  // namespace zelk::race
