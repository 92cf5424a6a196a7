/*
 * Computes outlines as lists of single pixels and packs them into rectangles for drawing.
 * line_pixels and oval_pixels produce the points, and pixel_runs sorts them by row and joins
 * neighbours, so that a surface gets few rectangles and no pixel twice. The functions share no
 * state, and their results depend on their arguments alone.
 */
#include "OutlinePixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::vector<ScreenPoint> line_pixels(ScreenPoint a, ScreenPoint b) {
  // Fixing the direction first makes a to b and b to a give the same pixels. Equal points give an
  // empty list.
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
  std::vector<ScreenPoint> out;
  const long long dx = static_cast<long long>(b.x) - a.x;
  const long long dy = std::llabs(static_cast<long long>(b.y) - a.y);
  const int sy = b.y < a.y ? -1 : 1;
  // The error term decides per step whether x, y or both advance. From (0, 0) to (3, 1) it starts
  // at 2 and the result is (0, 0), (1, 0), (2, 1).
  long long err = dx - dy;
  long long x = a.x, y = a.y;
  out.reserve(static_cast<size_t>(std::max(dx, dy)));
  while (x != b.x || y != b.y) {
    out.push_back({static_cast<int>(x), static_cast<int>(y)});
    const long long e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      ++x;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

namespace {
void add_rect_border(std::vector<ScreenPoint>& out, const ScreenRect& b) {
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if (y == b.top || y == b.bottom - 1 || x == b.left || x == b.right - 1) out.push_back({x, y});
}
} // namespace

std::vector<ScreenPoint> oval_pixels(const ScreenRect& box) {
  std::vector<ScreenPoint> out;
  if (box.empty()) return out;
  const int rx = box.width() / 2, ry = box.height() / 2;
  const bool wide = rx >= ry;
  const int S = wide ? rx : ry, R = wide ? ry : rx;
  // A box one pixel wide or high has a zero semi-axis, and S = 0 would divide by zero in `extent`.
  if (S == 0 || R == 0) {
    add_rect_border(out, box);
    return out;
  }
  const int cx = box.left + rx, cy = box.top + ry;
  auto extent = [S, R](int i) {
    const float f = 1.0f - static_cast<float>(i) * static_cast<float>(i) /
                               (static_cast<float>(S) * static_cast<float>(S));
    return static_cast<int>(static_cast<float>(R) * std::sqrt(std::max(0.0f, f)));
  };
  // The outline stays inside the half-open box.
  auto put = [&](long long x, long long y) {
    // For a box from 0 to 10, cx + rx is 10, one past the last column, so it is pulled back to 9.
    x = std::clamp<long long>(x, box.left, box.right - 1);
    y = std::clamp<long long>(y, box.top, box.bottom - 1);
    out.push_back({static_cast<int>(x), static_cast<int>(y)});
  };
  int previous = extent(0);
  for (int i = 1; i <= S; ++i) {
    const int current = extent(i);
    // Covering both columns of the step and the whole range between the two extents keeps the
    // outline free of gaps where it is steep. With S = 5 and R = 3, the extents for i = 3 and 4
    // are 2 and 1, so this step fills 1..2 at 3 and 4.
    for (int along = i - 1; along <= i; ++along)
      for (int across = current; across <= previous; ++across)
        for (int sa : {-1, 1})
          for (int sc : {-1, 1}) {
            const long long a = static_cast<long long>(sa) * along;
            const long long c = static_cast<long long>(sc) * across;
            if (wide)
              put(cx + a, cy + c);
            else
              put(cx + c, cy + a);
          }
    previous = current;
  }
  // Quadrants meet on the axes and consecutive steps share a column, so duplicates are normal
  // here; inverting a pixel twice would undo it.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<ScreenRect> pixel_runs(std::vector<ScreenPoint> pixels) {
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  std::vector<ScreenRect> runs;
  for (const ScreenPoint& p : pixels) {
    if (!runs.empty()) {
      ScreenRect& last = runs.back();
      // Sorted input means only the last run can grow. Columns 2, 3 and 5 of a row give the runs
      // 2..4 and 5..6, right ends excluded.
      if (last.top == p.y && last.right == p.x) {
        ++last.right;
        continue;
      }
    }
    runs.push_back({p.x, p.y, p.x + 1, p.y + 1});
  }
  return runs;
}
