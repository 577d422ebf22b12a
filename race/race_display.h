// The strip along the bottom of the screen during a race: each racing car's
// lap out of the laps and its speed figure, and the race time between them.
#pragma once

#include <cstdint>

namespace zelk::race {

constexpr int DISPLAY_Y = 192;
constexpr int DISPLAY_ROWS = 8;
constexpr uint8_t DISPLAY_LABEL_COLOUR = 15;
constexpr uint8_t DISPLAY_VALUE_COLOUR = 9;

// The lap a car is on (0 before its first crossing), or `laps` once done.
int DisplayedLap(int32_t lapCount, int laps);
// Pixels per frame to the figure shown after "MPH:".
int SpeedFigure(double speed);
struct RaceState;

// Puts the strip's background back and draws every item anew.
void DrawRaceDisplay(const RaceState& race);

}  // namespace zelk::race
