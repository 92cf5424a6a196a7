/*
 * Measures a page's luminance around each place in two ways: percentile levels per block, taken
 * from histograms pooled with the neighbouring blocks, and a mean around each pixel. The mean uses
 * running sums, so its cost per pixel hardly depends on the radius.
 */
#include "separation/PageLevels.h"

#include <algorithm>

namespace {

constexpr int BINS = 64; // four luminance levels a bin

// The level below which `fraction` of the histogram's pixels lie.
uint8_t percentile(const int* hist, int total, double fraction) {
  // For 1000 pixels and 0.01, `wanted` is 10 and the bin holding the 11th darkest pixel is chosen.
  // The result is near the bin's middle: bin 12 covers 48 to 51 and returns 50. An empty histogram
  // returns 255.
  const long long wanted = static_cast<long long>(fraction * total);
  long long seen = 0;
  for (int b = 0; b < BINS; ++b) {
    seen += hist[b];
    if (seen > wanted) return static_cast<uint8_t>(b * 4 + 2);
  }
  return 255;
}

} // namespace

PageLevels measure_page_levels(const std::vector<uint8_t>& lum, int w, int h, int block) {
  PageLevels levels;
  levels.block = std::max(4, block);
  // Rounded up, so a partial block at the right or bottom edge still has its own levels.
  levels.columns = (w + levels.block - 1) / levels.block;
  levels.rows = (h + levels.block - 1) / levels.block;
  const size_t blocks = static_cast<size_t>(levels.columns) * levels.rows;
  std::vector<int> hist(blocks * BINS, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = lum.data() + static_cast<size_t>(y) * w;
    int* block_row = hist.data() + static_cast<size_t>(y / levels.block) * levels.columns * BINS;
    for (int x = 0; x < w; ++x) block_row[(x / levels.block) * BINS + (row[x] >> 2)] += 1;
  }
  levels.light.resize(blocks);
  levels.dark.resize(blocks);
  levels.median.resize(blocks);
  int sum[BINS];
  for (int by = 0; by < levels.rows; ++by)
    for (int bx = 0; bx < levels.columns; ++bx) {
      std::fill(sum, sum + BINS, 0);
      int total = 0;
      // At the page's edge fewer blocks are pooled, four at most for a corner; `total` counts the
      // pixels actually there, so the percentiles still hold.
      for (int ny = std::max(0, by - 1); ny <= std::min(levels.rows - 1, by + 1); ++ny)
        for (int nx = std::max(0, bx - 1); nx <= std::min(levels.columns - 1, bx + 1); ++nx) {
          const int* hb = hist.data() + (static_cast<size_t>(ny) * levels.columns + nx) * BINS;
          for (int b = 0; b < BINS; ++b) sum[b] += hb[b], total += hb[b];
        }
      const size_t i = static_cast<size_t>(by) * levels.columns + bx;
      levels.light[i] = percentile(sum, total, 0.90);
      levels.dark[i] = percentile(sum, total, 0.01);
      levels.median[i] = percentile(sum, total, 0.50);
    }
  return levels;
}

std::vector<uint8_t> box_mean(const std::vector<uint8_t>& lum, int w, int h, int radius) {
  std::vector<uint8_t> mean(lum.size());
  if (w <= 0 || h <= 0) return mean;
  // Column sums of the window's rows, moved down one row at a time; each
  // row's horizontal sums are made when the row enters and when it leaves.
  std::vector<uint32_t> columns(static_cast<size_t>(w), 0), across(static_cast<size_t>(w));
  // Each call overwrites `across`, so its sums must be added to or taken from `columns` before the
  // next call.
  auto row_sums = [&](int y) {
    const uint8_t* row = lum.data() + static_cast<size_t>(y) * w;
    uint32_t sum = 0;
    for (int x = 0; x < std::min(radius, w); ++x) sum += row[x];
    for (int x = 0; x < w; ++x) {
      if (x + radius < w) sum += row[x + radius];
      across[x] = sum;
      if (x - radius >= 0) sum -= row[x - radius];
    }
  };
  // Loads the rows above the first window's last one, which the main loop adds itself.
  for (int y = 0; y < std::min(radius, h); ++y) {
    row_sums(y);
    for (int x = 0; x < w; ++x) columns[x] += across[x];
  }
  for (int y = 0; y < h; ++y) {
    if (y + radius < h) {
      row_sums(y + radius);
      for (int x = 0; x < w; ++x) columns[x] += across[x];
    }
    // Only pixels on the page are counted: at a corner with radius 2 the divisor is 3 x 3 = 9, not
    // 25, so edges are not darkened.
    const int rows = std::min(h - 1, y + radius) - std::max(0, y - radius) + 1;
    uint8_t* out = mean.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const int count = (std::min(w - 1, x + radius) - std::max(0, x - radius) + 1) * rows;
      out[x] = static_cast<uint8_t>(columns[x] / count);
    }
    // Row y - radius still belongs to the window of row y, so it may leave only after that row's
    // means are written.
    if (y - radius >= 0) {
      row_sums(y - radius);
      for (int x = 0; x < w; ++x) columns[x] -= across[x];
    }
  }
  return mean;
}
