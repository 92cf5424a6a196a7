// Where document windows go inside the main window's work area: the place
// of a new window next to the active one, and the cascade. Rectangles are in
// the area's coordinates and include each window's frame and title bar. No
// toolkit types, so the arithmetic is tested without a window.
#pragma once

#include <vector>

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

namespace placement {
// Moves `window` into the area, shrinking it first where it is larger.
WindowRect fit_inside(WindowRect window, int area_width, int area_height);

// A new window that is not maximised: the active window's size, one `step`
// (about a title bar's height) to the right of and below it, back at the
// top-left corner when it would not fit. Without an active window it takes
// three quarters of the area.
WindowRect next_to(const WindowRect* active, int area_width, int area_height, int step);

// The cascade of `count` windows: all of one size, at least three quarters
// of the area, each one `step` to the right of and below the one before, so
// that every title bar shows; the row starts again at the corner when the
// next window would reach past the area.
std::vector<WindowRect> cascade(int count, int area_width, int area_height, int step);
} // namespace placement
