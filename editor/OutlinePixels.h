// The screen pixels of a line and of an oval outline, computed the same way
// whatever part of the screen is being repainted.
#pragma once

#include "DrawSurface.h"

#include <vector>

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
  bool operator<(const ScreenPoint& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// Bresenham stepping from the end with the smaller x (for equal x, the
// smaller y) towards the other end, which is left out.
std::vector<ScreenPoint> line_pixels(ScreenPoint a, ScreenPoint b);

// The outline of the ellipse inscribed in `box`: per quadrant, stepping one
// pixel along the longer semi-axis S, the extent along the other one is
// R * sqrt(1 - i^2 / S^2) (single precision, truncated), and each step
// covers the pixels from the previous extent to the current one. Every
// pixel appears once. A box too thin for that gives its border.
std::vector<ScreenPoint> oval_pixels(const ScreenRect& box);

// Pixels (sorted by oval_pixels and line order or not) joined into
// horizontal runs, each pixel in exactly one run.
std::vector<ScreenRect> pixel_runs(std::vector<ScreenPoint> pixels);
