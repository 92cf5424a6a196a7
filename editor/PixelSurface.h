// A drawing surface over 32-bit pixels in memory (0xAARRGGBB words, the
// layout of a 32-bit QImage): the view's backing image, the command-line
// renderer's output and the tests' screens. A second buffer of the same
// geometry holds the page pixels as shown before anything was drawn over
// them; bevels and erasing read it.
#pragma once

#include "DrawSurface.h"

class PixelSurface : public DrawSurface {
public:
  // `screen` and `page` are width x height words with `stride` words per
  // row; their top-left pixel is the screen point `origin_x, origin_y`.
  // Drawing is clipped to `clip` (screen coordinates, within the buffers);
  // `page_rect` is the page's rectangle on the screen.
  PixelSurface(uint32_t* screen, const uint32_t* page, int width, int height, int stride,
               int origin_x, int origin_y, const ScreenRect& page_rect);

  void set_clip(const ScreenRect& clip);

  void invert(const ScreenRect& r) override;
  void fill(const ScreenRect& r, uint32_t rgb) override;
  ScreenRect read_page(const ScreenRect& r, std::vector<uint32_t>& pixels) override;
  void write(const ScreenRect& r, const std::vector<uint32_t>& pixels) override;

private:
  uint32_t* screen;
  const uint32_t* page;
  int stride;
  int origin_x, origin_y;
  ScreenRect bounds;
  ScreenRect clip;
  ScreenRect page_rect;

  uint32_t* at(int x, int y) const {
    return screen + static_cast<long long>(y - origin_y) * stride + (x - origin_x);
  }
};

// Records the rectangles that drawing would touch, so a window can repaint
// just those.
class DamageSurface : public DrawSurface {
public:
  void invert(const ScreenRect& r) override { add(r); }
  void fill(const ScreenRect& r, uint32_t) override { add(r); }
  ScreenRect read_page(const ScreenRect& r, std::vector<uint32_t>& pixels) override;
  void write(const ScreenRect& r, const std::vector<uint32_t>&) override { add(r); }

  const std::vector<ScreenRect>& rects() const { return damaged; }
  void clear() { damaged.clear(); }

private:
  std::vector<ScreenRect> damaged;
  void add(const ScreenRect& r);
};
