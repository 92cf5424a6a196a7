// The strips that make up a border drawn from the page's own pixels: the
// four bevels (darker and lighter bands with mitred corners) and the plain
// border's one-pixel edges, and the repainting of one strip.
#pragma once

#include "DrawSurface.h"

#include <vector>

// Where a strip's mitred corner lies: top edge (corner at the right end),
// right edge (at the top), left edge (at the bottom), bottom edge (at the
// left).
enum class StripCorner { Top = 5, Right = 3, Left = 7, Bottom = 9 };

struct BorderStrip {
  ScreenRect rect;
  int shade = 0; // added outside the corner triangle, subtracted inside
  StripCorner corner = StripCorner::Top;
  bool operator==(const BorderStrip&) const = default;
};

// Whether pixel (row i counted from the bottom, column j from the left) of a
// strip of n columns and `count` rows lies in its corner triangle.
bool in_corner_triangle(StripCorner corner, int i, int j, int n, int count);

// The strips of a bevelled style (MapArea SHADOW_IN .. SHADOW_ETCHED_OUT) on
// the screen box, in painting order, `width` screen pixels wide; empty for
// other styles.
std::vector<BorderStrip> bevel_strips(int style, const ScreenRect& box, int width);
// The four one-pixel edges of a plain border.
std::vector<BorderStrip> border_edges(const ScreenRect& box);

// Repaints the page pixels under the strip, shaded: each channel gets
// `shade` added outside the corner triangle and subtracted inside it,
// limited to 0..255. Only the part over the page is painted; the triangle
// always refers to the whole strip.
void render_strip(DrawSurface& surface, const BorderStrip& strip);
