/*
 * Intersects two screen rectangles, turning every empty overlap into the same all-zero rectangle.
 */
#include "DrawSurface.h"

#include <algorithm>

ScreenRect intersected(const ScreenRect& a, const ScreenRect& b) {
  ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}
