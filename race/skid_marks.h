// Skid marks: a sliding car paints the track picture under its rear wheels,
// darker the wider it slides. The marks live in BackgroundBuffer, so they show
// wherever the race puts the picture back, and last until the track reloads.
#pragma once

#include <cstdint>

namespace zelk::race {

constexpr double WHEEL_OFFSET = 2.0;
constexpr int SKID_SHADE_BASE = 190;
constexpr double SKID_ANGLE_STEP = 3.0;
constexpr int SKID_SHADE_FIRST = 192;
constexpr int SKID_SHADE_LAST = 198;
constexpr int MARKABLE_FIRST = 192;
constexpr int MARKABLE_LAST = 239;

// The mark shade for a slide angle (facing - heading, degrees): 192..198.
int SkidShade(double slideAngle);
// Raises the picture pixel at (px, py) to `shade` if it takes marks and is
// lighter; points off the 320x200 picture are skipped.
void PaintSkidMark(uint8_t* picture, double px, double py, int shade);
struct Car;

// Paints a car's two wheel marks into BackgroundBuffer.
void LaySkidMarks(const Car& car);

}  // namespace zelk::race
