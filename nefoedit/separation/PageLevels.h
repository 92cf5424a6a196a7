// The local paper and ink levels of a page: the page is cut into square
// blocks; for each block the luminance histogram of the 3 x 3 blocks around
// it gives a light level (90th percentile) and a dark level (1st
// percentile). Text is then what stands out from its neighbourhood, whatever
// the page's overall brightness.
#pragma once

#include <cstdint>
#include <vector>

struct PageLevels {
  int block = 0;                            // block side in pixels
  int columns = 0;                          // blocks across
  int rows = 0;                             // blocks down
  std::vector<uint8_t> light, dark, median; // one value per block, row 0 at the top

  int index(int x, int y) const { return (y / block) * columns + x / block; }
};

// lum: w x h luminance values, row 0 at the top.
PageLevels measure_page_levels(const std::vector<uint8_t>& lum, int w, int h, int block);

// The mean luminance of the (2 * radius + 1)-pixel square around each pixel,
// the square cut by the page's edges.
std::vector<uint8_t> box_mean(const std::vector<uint8_t>& lum, int w, int h, int radius);
