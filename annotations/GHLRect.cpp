/*
 * Changes and tests a plain box; sums go through sat_add because overflow in a plain int addition
 * would be undefined.
 */
#include "GHLRect.h"

#include "GeomMath.h"
#include "image/GRect.h"

GHLRect::GHLRect(const GRect& r) : xmin(r.xmin), xmax(r.xmax), ymin(r.ymin), ymax(r.ymax) {}

void GHLRect::move(int dx, int dy) {
  xmin = sat_add(xmin, dx);
  xmax = sat_add(xmax, dx);
  ymin = sat_add(ymin, dy);
  ymax = sat_add(ymax, dy);
}

void GHLRect::resize(int w, int h) {
  xmax = sat_add(xmin, w);
  ymax = sat_add(ymin, h);
}

void GHLRect::transform(const GRect& r) {
  xmin = r.xmin;
  ymin = r.ymin;
  xmax = r.xmax;
  ymax = r.ymax;
}

int GHLRect::is_point_inside(int x, int y) const {
  // A box from 0 to 10 holds x = 9 but not 10; an empty or inverted box holds no point.
  return xmin <= x && x < xmax && ymin <= y && y < ymax ? 1 : 0;
}
