/*
 * Serves the bounding box from a cache that is filled through the virtual getters on demand.
 */
#include "GHLObject.h"

#include "image/GRect.h"

GRect GHLObject::get_bound() const {
  if (!bound_valid) {
    bound_xmin = get_xmin();
    bound_xmax = get_xmax();
    bound_ymin = get_ymin();
    bound_ymax = get_ymax();
    // Set last, so that a getter that throws leaves the cache marked as not valid.
    bound_valid = true;
  }
  GRect r;
  r.xmin = bound_xmin;
  r.ymin = bound_ymin;
  r.xmax = bound_xmax;
  r.ymax = bound_ymax;
  return r;
}

void GHLObject::set_bound(int xmin, int ymin, int xmax, int ymax) {
  bound_xmin = xmin;
  bound_ymin = ymin;
  bound_xmax = xmax;
  bound_ymax = ymax;
  bound_valid = true;
}
