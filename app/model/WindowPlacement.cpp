/*
 * Computes window rectangles inside an area whose origin is 0, 0. fit_inside is the common rule,
 * and next_to builds on it; cascade works out one size for all its windows and moves only their
 * offsets.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace {
// The part of the area a window gets when nothing else decides its size.
int three_quarters(int size) {
  return std::max(1, size * 3 / 4);
}
} // namespace

WindowRect placement::fit_inside(WindowRect window, int area_width, int area_height) {
  // The size is settled first, because the room left for x and y depends on it.
  window.width = std::clamp(window.width, 1, std::max(1, area_width));
  window.height = std::clamp(window.height, 1, std::max(1, area_height));
  window.x = std::clamp(window.x, 0, std::max(0, area_width - window.width));
  window.y = std::clamp(window.y, 0, std::max(0, area_height - window.height));
  return window;
}

WindowRect placement::next_to(const WindowRect* active, int area_width, int area_height, int step) {
  if (!active)
    return fit_inside({0, 0, three_quarters(area_width), three_quarters(area_height)}, area_width,
                      area_height);
  WindowRect next = fit_inside(*active, area_width, area_height);
  next.x += step;
  next.y += step;
  // Running over either edge sends the window back to the corner in both directions.
  if (next.x + next.width > area_width || next.y + next.height > area_height) next.x = next.y = 0;
  return next;
}

std::vector<WindowRect> placement::cascade(int count, int area_width, int area_height, int step) {
  std::vector<WindowRect> windows;
  if (count <= 0) return windows;
  step = std::max(0, step);
  // Few windows: as large as the steps leave room for.
  const int spread = step * (count - 1);
  // In an area 1000 wide with step 20, 5 windows spread by 80 and are 920 wide; 20 windows would
  // leave 620, so they get three quarters, 750.
  const int width =
      std::min(std::max(1, area_width), std::max(three_quarters(area_width), area_width - spread));
  const int height = std::min(std::max(1, area_height),
                              std::max(three_quarters(area_height), area_height - spread));
  int places = 1;
  if (step > 0)
    places =
        std::min(std::max(0, area_width - width), std::max(0, area_height - height)) / step + 1;
  for (int i = 0; i < count; ++i) {
    // Offsets start again at the corner when the places run out: with 250 free both ways and step
    // 20 there are 13, so the fourteenth window is at 0.
    const int offset = (i % places) * step;
    windows.push_back({offset, offset, width, height});
  }
  return windows;
}
