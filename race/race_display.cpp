/*
 * Redraws the bottom strip from the race state: background first, then labels, then figures.
 * Restoring the background wipes the previous figures, so a shorter number leaves no old digits
 * behind.
 */
#include "race/race_display.h"

#include <cmath>

#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "race/car.h"
#include "race/race_state.h"
#include "text/draw_text.h"

namespace zelk::race {
namespace {

// Where one car's items start (x of their first cell).
struct CarColumn {
  int lapLabel, lapNumber, laps, mphLabel, speed;
};
constexpr CarColumn CAR1_COLUMN = {0, 28, 41, 60, 88};
// Values keep car 1's distances from their labels: 265 + 28 = 293, 265 + 41 = 306 and 210 + 28 =
// 238. Move a label and its values together.
constexpr CarColumn CAR2_COLUMN = {265, 293, 306, 210, 238};
constexpr int TIME_LABEL_X = 120;
constexpr int TIME_X = 160;

void DrawLabels(const CarColumn& column) {
  text::DrawText(column.lapLabel, DISPLAY_Y, DISPLAY_LABEL_COLOUR, "LAP: /");
  text::DrawText(column.mphLabel, DISPLAY_Y, DISPLAY_LABEL_COLOUR, "MPH:");
}

void DrawCarValues(const CarColumn& column, const Car& car, int laps) {
  text::DrawInt(column.lapNumber, DISPLAY_Y, DISPLAY_VALUE_COLOUR,
                static_cast<int16_t>(DisplayedLap(car.lapCount, laps)));
  text::DrawInt(column.laps, DISPLAY_Y, DISPLAY_VALUE_COLOUR, static_cast<int16_t>(laps));
  text::DrawInt(column.speed, DISPLAY_Y, DISPLAY_VALUE_COLOUR, static_cast<int16_t>(SpeedFigure(car.speed)));
}

}  // namespace

// In a three-lap race counts of -1, 0, 2 and 3 show as 0, 1, 3 and 3.
int DisplayedLap(int32_t lapCount, int laps) { return lapCount == laps ? lapCount : lapCount + 1; }

// Reversing shows a positive figure too: -1.0 gives 33.
int SpeedFigure(double speed) { return static_cast<int>(std::nearbyint(std::fabs(speed * 33))); }

void DrawRaceDisplay(const RaceState& race) {
  // Taken from twoCars, not `players`, since a one-player race against a rival also has a second
  // car to show.
  const bool twoPlayers = race.twoCars;
  gfx::CopyRect(gfx::BackgroundBuffer, 0, DISPLAY_Y, 0, DISPLAY_Y, gfx::SCREEN_WIDTH, DISPLAY_ROWS);
  DrawLabels(CAR1_COLUMN);
  if (twoPlayers) DrawLabels(CAR2_COLUMN);
  text::DrawText(TIME_LABEL_X, DISPLAY_Y, DISPLAY_LABEL_COLOUR, "TIME:");
  DrawCarValues(CAR1_COLUMN, race.cars[1], race.laps);
  if (twoPlayers) DrawCarValues(CAR2_COLUMN, race.cars[2], race.laps);
  text::DrawHundredths(TIME_X, DISPLAY_Y, DISPLAY_VALUE_COLOUR, race.clock);
}

}  // namespace zelk::race
