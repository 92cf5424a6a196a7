#include "separation/PageLevels.h"

#include <algorithm>

namespace {

constexpr int BINS = 64; // four luminance levels a bin

// The level below which `fraction` of the histogram's pixels lie.
uint8_t percentile(const int* hist, int total, double fraction) {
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
