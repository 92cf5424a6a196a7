#include "separation/PageRaise.h"

#include "core/GException.h"
#include "pixel/PixelImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Catmull-Rom weights of the four source samples around position t (0..1)
// between samples 1 and 2.
std::array<double, 4> cubic_weights(double t) {
  const double t2 = t * t, t3 = t2 * t;
  return {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2,
          (t3 - t2) / 2};
}

// For each output position along a side of `n` source samples: the first
// of the four source samples and their weights. Output pixel centres map to
// source pixel centres, so the page does not shift.
struct Taps {
  std::vector<int> first;
  std::vector<std::array<double, 4>> weights;
};

Taps make_taps(int n, int factor) {
  Taps taps;
  const int out = n * factor;
  taps.first.resize(out);
  taps.weights.resize(out);
  for (int i = 0; i < out; ++i) {
    const double s = (i + 0.5) / factor - 0.5;
    const int base = static_cast<int>(std::floor(s));
    taps.first[i] = base - 1;
    taps.weights[i] = cubic_weights(s - base);
  }
  return taps;
}

} // namespace

int page_raise_factor(int width, int height) {
  const long long pixels = static_cast<long long>(std::max(0, width)) * std::max(0, height);
  for (int f = LARGEST_RAISE; f > 1; --f)
    if (pixels > 0 && pixels * f * f <= RAISED_PAGE_PIXELS) return f;
  return 1;
}

GP<PixelImage> raise_page(const PixelImage& image, int factor) {
  if (factor < 1 || factor > LARGEST_RAISE) G_THROW("Unsupported page raise factor");
  const int w = image.width(), h = image.height();
  const int channels = image.is_grey() ? 1 : 3;
  const int ow = w * factor, oh = h * factor;
  GP<PixelImage> out = PixelImage::create(ow, oh, channels == 1);
  const Taps across = make_taps(w, factor), down = make_taps(h, factor);

  // Rows raised across first (kept for the four rows a raised row needs).
  std::vector<float> wide(static_cast<size_t>(h) * ow * channels);
  uint8_t rgb[3];
  std::vector<uint8_t> source(static_cast<size_t>(w) * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.get_rgb(x, y, rgb);
      for (int c = 0; c < channels; ++c) source[static_cast<size_t>(x) * channels + c] = rgb[c];
    }
    float* row = wide.data() + static_cast<size_t>(y) * ow * channels;
    for (int x = 0; x < ow; ++x)
      for (int c = 0; c < channels; ++c) {
        double v = 0;
        for (int k = 0; k < 4; ++k) {
          const int sx = std::clamp(across.first[x] + k, 0, w - 1);
          v += across.weights[x][k] * source[static_cast<size_t>(sx) * channels + c];
        }
        row[static_cast<size_t>(x) * channels + c] = static_cast<float>(v);
      }
  }
  for (int y = 0; y < oh; ++y) {
    uint8_t* row = out->row(y);
    const float* taps[4];
    for (int k = 0; k < 4; ++k)
      taps[k] = wide.data() +
                static_cast<size_t>(std::clamp(down.first[y] + k, 0, h - 1)) * ow * channels;
    for (int i = 0; i < ow * channels; ++i) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += down.weights[y][k] * taps[k][i];
      row[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  const int xdpi = image.xdpi() > 0 ? image.xdpi() : 0, ydpi = image.ydpi() > 0 ? image.ydpi() : 0;
  out->set_resolution_values(xdpi * factor, ydpi * factor);
  if (image.has(PixelImage::HAS_RESOLUTION)) out->set(PixelImage::HAS_RESOLUTION);
  return out;
}
