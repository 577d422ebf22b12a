/*
 * Turns a closed polygon of corners into a loop of bends and straights, and answers questions
 * about positions on it. The constructor first works out every bend, then lays the elements end to
 * end, bend then straight for each corner, with s counted from the start of the first corner's
 * bend. Nearest goes from a point to a place on the line; PointAt and HeadingAt go from a
 * distance, wrapped round the lap, to a point or direction.
 */
#include "centre_line.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "source_file.h"

namespace zelk::datagen {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double Len(Point a) { return std::hypot(a.x, a.y); }
Point Unit(Point a) {
  const double l = Len(a);
  return {a.x / l, a.y / l};
}

}  // namespace

CentreLine::CentreLine(const std::vector<Corner>& corners) : corners_(corners) {
  const size_t n = corners.size();
  if (n < 3) throw DataError("a circuit needs at least three corners");
  struct Bend {
    Point in, out, centre;
    double sweep;
  };
  std::vector<Bend> bends(n);
  for (size_t i = 0; i < n; ++i) {
    const Corner& prev = corners[(i + n - 1) % n];
    const Corner& here = corners[i];
    const Corner& next = corners[(i + 1) % n];
    const Point v{here.x, here.y};
    const Point uIn = Unit(Sub(v, {prev.x, prev.y}));
    const Point uOut = Unit(Sub({next.x, next.y}, v));
    // Signed angle from the cross and dot products. With y growing downwards, going from +x to +y
    // gives +pi/2, a right turn.
    const double turn = std::atan2(uIn.x * uOut.y - uIn.y * uOut.x, uIn.x * uOut.x + uIn.y * uOut.y);
    if (std::abs(turn) < 1e-6 || std::abs(turn) > std::numbers::pi - 1e-3) {
      throw DataError(here.where + ": the line must turn at a corner, and by less than a half turn");
    }
    // Distance from the corner back to where the bend touches each side. A right-angled right turn
    // at (100, 50), entered along +x with radius 20, has t = 20: it runs from (80, 50) to (100,
    // 70) around (80, 70).
    const double t = here.radius * std::tan(std::abs(turn) / 2);
    const double side = turn > 0 ? 1.0 : -1.0;
    Bend& b = bends[i];
    b.in = {v.x - uIn.x * t, v.y - uIn.y * t};
    b.out = {v.x + uOut.x * t, v.y + uOut.y * t};
    // The centre lies to the right of the direction for a right turn.
    b.centre = {b.in.x - uIn.y * here.radius * side, b.in.y + uIn.x * here.radius * side};
    b.sweep = turn;
  }
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    const Bend& b = bends[i];
    PathElement arc;
    arc.arc = true;
    arc.a = b.in;
    arc.b = b.out;
    arc.centre = b.centre;
    arc.radius = corners[i].radius;
    arc.startAngle = std::atan2(b.in.y - b.centre.y, b.in.x - b.centre.x);
    arc.sweep = b.sweep;
    arc.s0 = s;
    arc.length = std::abs(b.sweep) * arc.radius;
    arc.corner = static_cast<int>(i);
    s += arc.length;
    elements_.push_back(arc);

    const Bend& next = bends[(i + 1) % n];
    PathElement straight;
    straight.a = b.out;
    straight.b = next.in;
    straight.s0 = s;
    straight.corner = static_cast<int>((i + 1) % n);
    const Point d = Sub(next.in, b.out);
    // Taken from the corners themselves, because the straight between two bends may have no length
    // or point backwards.
    const Point dir =
        Unit(Sub({corners[(i + 1) % n].x, corners[(i + 1) % n].y}, {corners[i].x, corners[i].y}));
    // On a side of 50 with 30 taken by each bend, the straight would run from 30 back to 20, so
    // the product is -10. The tolerance lets bends that just touch pass, leaving a straight of
    // length zero.
    if (d.x * dir.x + d.y * dir.y < -1e-6) {
      throw DataError(corners[(i + 1) % n].where +
                      ": the bends of this corner and the one before overlap "
                      "(smaller radii or corners further apart)");
    }
    straight.length = Len(d);
    s += straight.length;
    elements_.push_back(straight);
  }
  length_ = s;
}

PathQuery CentreLine::Nearest(double x, double y) const {
  PathQuery best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < elements_.size(); ++i) {
    const PathElement& e = elements_[i];
    PathQuery q;
    q.element = static_cast<int>(i);
    q.arc = e.arc;
    double distance;
    if (e.arc) {
      const double vx = x - e.centre.x, vy = y - e.centre.y;
      const double r = std::hypot(vx, vy);
      // Angle travelled since the bend's start, positive for either turning direction. After
      // wrapping into one full turn, a point before the start lands beyond the sweep and is
      // skipped; the straights, with their clamped ends, still give such a point a distance.
      double rel = (std::atan2(vy, vx) - e.startAngle) * (e.sweep > 0 ? 1 : -1);
      rel = std::fmod(rel, kTwoPi);
      if (rel < 0) rel += kTwoPi;
      if (rel > std::abs(e.sweep)) continue;
      distance = std::abs(r - e.radius);
      // The centre of a right turn lies to the right, so at radius 20 a point 15 from the centre
      // gets +5, and -5 in a left turn.
      q.lateral = (e.sweep > 0 ? 1 : -1) * (e.radius - r);
      q.s = e.s0 + rel * e.radius;
      q.along = e.s0 + rel * r;
      q.outside = r > e.radius;
    } else {
      const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
      const double len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? std::clamp(((x - e.a.x) * dx + (y - e.a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      const double qx = e.a.x + t * dx, qy = e.a.y + t * dy;
      distance = std::hypot(x - qx, y - qy);
      const double cross = dx * (y - e.a.y) - dy * (x - e.a.x);
      q.lateral = cross >= 0 ? distance : -distance;
      q.s = e.s0 + t * e.length;
      q.along = q.s;
    }
    // On a tie the earlier element wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = q;
    }
  }
  return best;
}

const PathElement& CentreLine::ElementAt(double s) const {
  s = std::fmod(s, length_);
  if (s < 0) s += length_;
  for (const PathElement& e : elements_) {
    // Elements are in order of s0, so the first match is the right one; a distance exactly on a
    // joint belongs to the element that ends there.
    if (s <= e.s0 + e.length) return e;
  }
  // Reached only if rounding leaves s just past the last element's end.
  return elements_.back();
}

Point CentreLine::PointAt(double s) const {
  // Wrapped here as well as in ElementAt, since the local distance below needs the wrapped value:
  // -10 on a line of 500 becomes 490.
  s = std::fmod(s, length_);
  if (s < 0) s += length_;
  const PathElement& e = ElementAt(s);
  const double local = s - e.s0;
  if (e.arc) {
    const double angle = e.startAngle + (e.sweep > 0 ? 1 : -1) * local / e.radius;
    return {e.centre.x + e.radius * std::cos(angle), e.centre.y + e.radius * std::sin(angle)};
  }
  const double t = e.length > 0 ? local / e.length : 0;
  return {e.a.x + t * (e.b.x - e.a.x), e.a.y + t * (e.b.y - e.a.y)};
}

double CentreLine::HeadingAt(double s) const {
  s = std::fmod(s, length_);
  if (s < 0) s += length_;
  const PathElement& e = ElementAt(s);
  if (e.arc) {
    const double angle = e.startAngle + (e.sweep > 0 ? 1 : -1) * (s - e.s0) / e.radius;
    // The direction of travel is a quarter turn on from the radius, towards the side the bend
    // turns. The result is not brought back into one turn, so it can lie beyond pi either way.
    return angle + (e.sweep > 0 ? 1 : -1) * std::numbers::pi / 2;
  }
  return std::atan2(e.b.y - e.a.y, e.b.x - e.a.x);
}

}  // namespace zelk::datagen
