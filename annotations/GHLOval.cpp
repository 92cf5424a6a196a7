/*
 * Derives half axes, centre and foci from a box and uses them for the hit test. Construction,
 * resize() and transform() set the box and then call derive(), while move() shifts the foci along
 * with the box.
 */
#include "GHLOval.h"

#include "GeomMath.h"
#include "image/GRect.h"

#include <cmath>

namespace {

// floor(sqrt(v)) for v >= 0, exact for every 64-bit v; 0 for v < 0.
long long isqrt(long long v) {
  if (v <= 0) return 0;
  // The root in double can be off by rounding for large v; the loops below step it to the exact
  // value.
  long long r = static_cast<long long>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && static_cast<geom_wide>(r) * r > v) --r;
  while (static_cast<geom_wide>(r + 1) * (r + 1) <= v) ++r;
  return r;
}

} // namespace

GHLOval::GHLOval(const GRect& r) : xmin(r.xmin), ymin(r.ymin), xmax(r.xmax), ymax(r.ymax) {
  derive();
}

void GHLOval::derive() {
  rx = (static_cast<long long>(xmax) - xmin) / 2;
  ry = (static_cast<long long>(ymax) - ymin) / 2;
  long long cx = (static_cast<long long>(xmin) + xmax) / 2;
  long long cy = (static_cast<long long>(ymin) + ymax) / 2;
  // An inverted box gives negative half sizes; a negative difference of
  // squares (possible then) gives a focal distance of 0.
  if (rx > ry) {
    a = rx;
    b = ry;
    // A box from (0, 0) to (10, 6) has rx = 5, ry = 3 and centre (5, 3); c is 4, so the foci are
    // (9, 3) and (1, 3).
    long long c = isqrt(rx * rx - ry * ry);
    f1x = cx + c;
    f2x = cx - c;
    f1y = f2y = cy;
  } else {
    // Equal half sizes also come here: c is 0 and both foci fall on the centre.
    a = ry;
    b = rx;
    long long c = isqrt(ry * ry - rx * rx);
    f1x = f2x = cx;
    f1y = cy + c;
    f2y = cy - c;
  }
}

void GHLOval::move(int dx, int dy) {
  xmin = sat_add(xmin, dx);
  xmax = sat_add(xmax, dx);
  ymin = sat_add(ymin, dy);
  ymax = sat_add(ymax, dy);
  f1x += dx;
  f2x += dx;
  f1y += dy;
  f2y += dy;
}

void GHLOval::resize(int w, int h) {
  xmax = sat_add(xmin, w);
  ymax = sat_add(ymin, h);
  derive();
}

void GHLOval::transform(const GRect& r) {
  xmin = r.xmin;
  ymin = r.ymin;
  xmax = r.xmax;
  ymax = r.ymax;
  derive();
}

int GHLOval::is_point_inside(int x, int y) const {
  double d1 = std::hypot(static_cast<double>(x - f1x), static_cast<double>(y - f1y));
  double d2 = std::hypot(static_cast<double>(x - f2x), static_cast<double>(y - f2y));
  // On the ellipse the two distances add up to 2a. In the 10 by 6 box, (5, 0) gives 5 + 5 = 10 and
  // counts as inside.
  return 2.0 * static_cast<double>(a) >= d1 + d2 ? 1 : 0;
}
