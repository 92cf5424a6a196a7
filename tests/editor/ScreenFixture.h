// A 200 x 200 screen in memory showing a 100 x 100 page at 100 % with its
// top-left corner at (50, 50), and the drawing context for it.
#pragma once

#include "HLinkObject.h"
#include "PixelSurface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TestScreen {
  static constexpr int kSize = 200;
  static constexpr ScreenRect kPage{50, 50, 150, 150};

  std::vector<uint32_t> page;   // what the view shows of the page
  std::vector<uint32_t> pixels; // the screen drawn on
  GRectMapper mapper;
  std::unique_ptr<PixelSurface> surface;
  DrawContext ctx;

  // `shade(x, y)` gives the page's pixel at a screen point over the page;
  // the margins are a fixed colour.
  explicit TestScreen(const std::function<uint32_t(int, int)>& shade, int scale = 1)
      : page(kSize * kSize, 0xff404080u) {
    for (int y = kPage.top; y < kPage.bottom; ++y)
      for (int x = kPage.left; x < kPage.right; ++x)
        page[y * kSize + x] = 0xff000000u | shade(x, y);
    pixels = page;
    surface = std::make_unique<PixelSurface>(pixels.data(), page.data(), kSize, kSize, kSize, 0, 0,
                                             kPage);
    mapper.set_input(GRect(kPage.left, kPage.top, kPage.width(), kPage.height()));
    mapper.set_output(GRect(0, 0, 100, 100));
    mapper.mirror_y();
    ctx = {surface.get(), &mapper, 100, 100, scale};
  }

  uint32_t at(int x, int y) const { return pixels[y * kSize + x] & 0xffffffu; }
  uint32_t page_at(int x, int y) const { return page[y * kSize + x] & 0xffffffu; }
  // Screen points whose pixel differs from the page's.
  std::vector<ScreenPoint> changed() const {
    std::vector<ScreenPoint> out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (pixels[y * kSize + x] != page[y * kSize + x]) out.push_back({x, y});
    return out;
  }
};

// A page with a different colour in every pixel.
inline uint32_t gradient(int x, int y) {
  return static_cast<uint32_t>((x * 5 % 256) << 16 | (y * 3 % 256) << 8 | ((x + y) % 256));
}
inline uint32_t grey128(int, int) {
  return 0x808080;
}
