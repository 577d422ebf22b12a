// The centre line of a circuit: a closed polygon whose corners are rounded
// off with the radius given for each, so the road is straights joined by
// circular bends. Distances from it decide road, kerbs and verges.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace zelk::datagen {

struct Corner {
  double x = 0;
  double y = 0;
  double radius = 0;
  bool gravelTrap = false;  // a run-off of gravel outside the bend
  bool noKerbs = false;
  std::string where;
};

struct PathElement {
  bool arc = false;
  Point a, b;             // straight: from a to b; bend: its two ends
  Point centre;           // bend
  double radius = 0;      // bend
  double startAngle = 0;  // bend: angle of a seen from the centre
  double sweep = 0;       // bend: signed, > 0 turns right (clockwise on screen)
  double s0 = 0;          // distance along the line at a
  double length = 0;
  int corner = -1;  // bend: its corner; straight: the corner it leads to
};

struct PathQuery {
  double lateral = 0;  // > 0 right of the direction of the race
  double s = 0;        // distance along the centre line of the nearest point
  double along = 0;    // distance along the line at the pixel's own radius (for stripes)
  int element = -1;
  bool arc = false;
  bool outside = false;  // on the outer side of a bend
};

class CentreLine {
 public:
  explicit CentreLine(const std::vector<Corner>& corners);
  PathQuery Nearest(double x, double y) const;
  Point PointAt(double s) const;
  // Direction of the race at s, radians (0 = +x, growing clockwise).
  double HeadingAt(double s) const;
  double Length() const { return length_; }
  const std::vector<PathElement>& Elements() const { return elements_; }
  const std::vector<Corner>& Corners() const { return corners_; }

 private:
  const PathElement& ElementAt(double s) const;
  std::vector<Corner> corners_;
  std::vector<PathElement> elements_;
  double length_ = 0;
};

}  // namespace zelk::datagen
