/*
 * Sizes and draws the striped gamma test square, correcting its colours last so that grey and
 * lines both pass through the gamma.
 */
#include "model/GammaScale.h"

#include <algorithm>

namespace {
constexpr int kMargin = 5;
}

int gamma_scale_side(int width, int height) {
  const int side = std::min(width, height) - 2 * kMargin;
  // Clearing the lowest bit rounds down to even: 120 x 101 gives 91, then 90.
  return side > 0 ? side & ~1 : 0;
}

GP<GPixmap> make_gamma_scale(int side, double gamma) {
  side = std::max(0, side & ~1);
  const GPixel grey = {128, 128, 128};
  GP<GPixmap> pixmap = new GPixmap(side, side, &grey);
  const int half = side / 2;
  for (int row = 0; row < side; ++row) {
    const unsigned char level = row % 2 == 0 ? 255 : 0;
    const GPixel line = {level, level, level};
    GPixel* pixels = (*pixmap)[row];
    const int start = row < half ? 0 : half;
    std::fill(pixels + start, pixels + start + half, line);
  }
  pixmap->color_correct(gamma);
  return pixmap;
}
