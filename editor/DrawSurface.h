// The small drawing surface that hyperlinks are drawn on: screen pixels
// (device pixels), x to the right and y downwards. The view implements it
// over its backing image, the command-line renderer and the tests over
// memory.
#pragma once

#include <cstdint>
#include <vector>

// A screen rectangle; right and bottom are exclusive.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const ScreenRect&) const = default;
};

ScreenRect intersected(const ScreenRect& a, const ScreenRect& b);

class DrawSurface {
public:
  virtual ~DrawSurface() = default;

  // Inverts every colour channel (255 - v) of the pixels of `r`.
  virtual void invert(const ScreenRect& r) = 0;
  // Paints `r` in the solid colour 0xRRGGBB.
  virtual void fill(const ScreenRect& r, uint32_t rgb) = 0;
  // The page pixels that the view shows under `r` (0xRRGGBB, rows from the
  // top), for the part of `r` over the page; returns that part (empty when
  // the page has nothing there).
  virtual ScreenRect read_page(const ScreenRect& r, std::vector<uint32_t>& pixels) = 0;
  // Shows `pixels` (0xRRGGBB, rows from the top) on `r`.
  virtual void write(const ScreenRect& r, const std::vector<uint32_t>& pixels) = 0;
};
