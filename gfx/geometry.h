// How the game measures its plane: angles in degrees, 0 pointing along +x
// and growing clockwise on the screen, and the track seen at a slant, so
// that every vertical component of a car's motion and shape is scaled.
#pragma once

namespace zelk::gfx {

constexpr double DEG_TO_RAD = 0.017453292519943295;  // pi / 180
constexpr double VERTICAL_SCALE = 0.75;

}  // namespace zelk::gfx
