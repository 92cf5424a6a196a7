/*
 * Works out border strips and repaints them from the page's own pixels. The strip lists carry
 * rectangles with a shade and a corner, and render_strip reads the page under one strip, shades it
 * and writes it back. Strips overlap at the box corners, so the painting order decides which one
 * owns a corner. A shade of 0 puts the bare page back.
 */
#include "BorderStrips.h"

#include "MapArea.h"

#include <algorithm>

// The comparisons are strict, so the diagonal is outside. For a Top strip of n = 10 and count = 3,
// row 0 has columns 8 and 9 in the triangle, row 1 has column 9 and row 2 has none.
bool in_corner_triangle(StripCorner corner, int i, int j, int n, int count) {
  switch (corner) {
  case StripCorner::Top:
    return i < j + count - n;
  case StripCorner::Right:
    return j < i + n - count;
  case StripCorner::Left:
    return i < j;
  case StripCorner::Bottom:
    return j < i;
  }
  return false;
}

std::vector<BorderStrip> bevel_strips(int style, const ScreenRect& box, int t) {
  const int X0 = box.left, Y0 = box.top, X1 = box.right, Y1 = box.bottom;
  const int w = X1 - X0, h = Y1 - Y0;
  // Limited to half the box, so opposite strips do not cross: t = 8 on a width of 10 gives 5.
  const int u = 2 * t < w ? t : w / 2;
  const int v = 2 * t < h ? t : h / 2;
  using C = StripCorner;
  switch (style) {
  case MapArea::SHADOW_IN:
  case MapArea::SHADOW_OUT: {
    const int c = style == MapArea::SHADOW_IN ? 30 : -30;
    return {{{X0, Y0, X1, Y0 + v}, -c, C::Top},
            {{X0, Y0, X0 + u, Y1}, -c, C::Left},
            {{X0, Y1 - v, X1, Y1}, c, C::Bottom},
            {{X1 - u, Y0, X1, Y1}, c, C::Right}};
  }
  case MapArea::SHADOW_ETCHED_IN:
  case MapArea::SHADOW_ETCHED_OUT: {
    // These strips are one pixel thick, which leaves no pixel in the corner triangle; the strip
    // painted last sets the corner.
    const int b = style == MapArea::SHADOW_ETCHED_IN ? 30 : -30;
    // The inner top line sits v below the top like the others use u or v,
    // so a wide border on a low box stays inside the box.
    return {
        {{X0, Y0, X1, Y0 + 1}, -b, C::Top},   {{X0 + u, Y0 + v, X1 - u, Y0 + v + 1}, b, C::Top},
        {{X0, Y0, X0 + 1, Y1}, -b, C::Left},  {{X0 + u, Y0 + v, X0 + u + 1, Y1 - v}, b, C::Left},
        {{X0, Y1 - 1, X1, Y1}, b, C::Bottom}, {{X0 + u, Y1 - v - 1, X1 - u, Y1 - v}, -b, C::Bottom},
        {{X1 - 1, Y0, X1, Y1}, b, C::Right},  {{X1 - u - 1, Y0 + v, X1 - u, Y1 - v}, -b, C::Right}};
  }
  default:
    return {};
  }
}

std::vector<BorderStrip> border_edges(const ScreenRect& box) {
  const int X0 = box.left, Y0 = box.top, X1 = box.right, Y1 = box.bottom;
  return {{{X0, Y0, X1, Y0 + 1}, 0, StripCorner::Top},
          {{X0, Y1 - 1, X1, Y1}, 0, StripCorner::Bottom},
          {{X0, Y0, X0 + 1, Y1}, 0, StripCorner::Left},
          {{X1 - 1, Y0, X1, Y1}, 0, StripCorner::Right}};
}

namespace {
uint32_t shaded(uint32_t rgb, int d) {
  auto channel = [d](uint32_t v) {
    // Signed arithmetic, since d can be negative: 16 - 30 is limited to 0.
    return static_cast<uint32_t>(std::clamp(static_cast<int>(v) + d, 0, 255));
  };
  return channel(rgb >> 16 & 0xff) << 16 | channel(rgb >> 8 & 0xff) << 8 | channel(rgb & 0xff);
}
} // namespace

void render_strip(DrawSurface& surface, const BorderStrip& strip) {
  const ScreenRect& s = strip.rect;
  if (s.empty()) return;
  std::vector<uint32_t> pixels;
  const ScreenRect part = surface.read_page(s, pixels);
  if (part.empty()) return;
  if (strip.shade != 0) {
    const int n = s.width(), count = s.height();
    size_t k = 0;
    for (int y = part.top; y < part.bottom; ++y) {
      // Counted from the whole strip's bottom, not the part's, so a strip cut off by the page edge
      // keeps its mitre in place.
      const int i = s.bottom - 1 - y;
      for (int x = part.left; x < part.right; ++x, ++k) {
        const int j = x - s.left;
        const bool corner = in_corner_triangle(strip.corner, i, j, n, count);
        pixels[k] = shaded(pixels[k], corner ? -strip.shade : strip.shade);
      }
    }
  }
  surface.write(part, pixels);
}
