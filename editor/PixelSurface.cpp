#include "PixelSurface.h"

#include <algorithm>

PixelSurface::PixelSurface(uint32_t* screen, const uint32_t* page, int width, int height,
                           int stride, int origin_x, int origin_y, const ScreenRect& page_rect)
    : screen(screen), page(page), stride(stride), origin_x(origin_x),
      origin_y(origin_y), bounds{origin_x, origin_y, origin_x + width, origin_y + height},
      clip(bounds), page_rect(page_rect) {}

void PixelSurface::set_clip(const ScreenRect& r) {
  // `at` does no range check, so the clip must never reach beyond the buffers.
  clip = intersected(r, bounds);
}

void PixelSurface::invert(const ScreenRect& r) {
  const ScreenRect c = intersected(r, clip);
  for (int y = c.top; y < c.bottom; ++y) {
    uint32_t* p = at(c.left, y);
    // Flips the colour bits and keeps alpha, so a second call on the same area restores it:
    // 0xff102030 becomes 0xffefdfcf and back.
    for (int x = c.left; x < c.right; ++x, ++p) *p ^= 0x00ffffffu;
  }
}

void PixelSurface::fill(const ScreenRect& r, uint32_t rgb) {
  const ScreenRect c = intersected(r, clip);
  for (int y = c.top; y < c.bottom; ++y) {
    uint32_t* p = at(c.left, y);
    for (int x = c.left; x < c.right; ++x, ++p) *p = 0xff000000u | rgb;
  }
}

ScreenRect PixelSurface::read_page(const ScreenRect& r, std::vector<uint32_t>& pixels) {
  // Only what this buffer holds of the page; what lies outside the clip is
  // never shown, so it need not be read.
  const ScreenRect c = intersected(intersected(r, page_rect), clip);
  pixels.clear();
  pixels.reserve(static_cast<size_t>(c.width()) * static_cast<size_t>(c.height()));
  for (int y = c.top; y < c.bottom; ++y) {
    const uint32_t* p = page + static_cast<long long>(y - origin_y) * stride + (c.left - origin_x);
    for (int x = c.left; x < c.right; ++x) pixels.push_back(*p++ & 0x00ffffffu);
  }
  // The caller needs this rectangle to interpret `pixels`: rows are c.width() long, which can be
  // less than r.width().
  return c;
}

void PixelSurface::write(const ScreenRect& r, const std::vector<uint32_t>& pixels) {
  const ScreenRect c = intersected(r, clip);
  for (int y = c.top; y < c.bottom; ++y) {
    // `pixels` is laid out for the unclipped `r`, so skipped rows and columns must be stepped
    // over. With r at (10, 5), 4 wide, and the clip starting at (12, 6), reading starts at word 1
    // * 4 + 2 = 6.
    const uint32_t* from =
        pixels.data() + static_cast<size_t>(y - r.top) * r.width() + (c.left - r.left);
    uint32_t* p = at(c.left, y);
    for (int x = c.left; x < c.right; ++x) *p++ = 0xff000000u | *from++;
  }
}

ScreenRect DamageSurface::read_page(const ScreenRect& r, std::vector<uint32_t>& pixels) {
  // Nothing to read: the caller only learns the size, and writes it back.
  pixels.assign(static_cast<size_t>(r.width() > 0 ? r.width() : 0) *
                    static_cast<size_t>(r.height() > 0 ? r.height() : 0),
                0);
  return r.empty() ? ScreenRect{} : r;
}

void DamageSurface::add(const ScreenRect& r) {
  if (r.empty()) return;
  if (!damaged.empty()) {
    // Neighbouring one-pixel steps of a line or an outline join.
    ScreenRect& last = damaged.back();
    // Joins only with the latest rectangle and only for identical rows, where touching is enough:
    // columns 3..4 and then 4..5 become 3..5. The union therefore covers no extra pixels.
    if (r.top == last.top && r.bottom == last.bottom && r.left <= last.right &&
        r.right >= last.left) {
      last.left = std::min(last.left, r.left);
      last.right = std::max(last.right, r.right);
      return;
    }
  }
  damaged.push_back(r);
}
