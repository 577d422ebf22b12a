// The game's own sine, cosine, tangent, arc tangent and hypotenuse: the
// double nearest the true value (correctly rounded) for the angles and
// lengths a race meets, worked out with IEEE-754 sums, products, quotients
// and square roots alone, so that every compiler, CPU and C library (the
// browser's too) gives the same bits and a race goes the same everywhere.
// Angles are in radians.
#pragma once

namespace zelk::math {

// Correctly rounded for |x| < 2^20 * pi/2; beyond that (no race goes
// there) still the same on every machine, if less exact.
double Sin(double x);
double Cos(double x);
// Slower (both of the above at full precision, then their quotient): for
// constants worked out once.
double Tan(double x);
// The angle of the point (x, y) from the x axis, in -pi .. pi, with the C
// library's answers for zeros, infinities and NaNs.
double Atan2(double y, double x);
// The length of (x, y).
double Hypot(double x, double y);

}  // namespace zelk::math
