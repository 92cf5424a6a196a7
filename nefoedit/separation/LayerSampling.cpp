/*
 * Prepares a separated page's mask and picture for coding in layers: it thickens hairlines, grows
 * a mask, and averages the picture into coarser cells. A reduction is the number of page pixels
 * along a cell's side. Mask and layer rows count from the bottom while picture rows count from the
 * top, so the averaging step flips between them.
 */
#include "separation/LayerSampling.h"

#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "pixel/PixelImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A 300 dpi page with a 100 dpi layer gives 3. A layer finer than the page rounds to 0 or 1 and
// gives 1, 600 to 25 is held at 12, and an unknown resolution means no reduction.
int layer_reduction(int page_dpi, int layer_dpi) {
  if (page_dpi <= 0 || layer_dpi <= 0) return 1;
  const int r = static_cast<int>(std::lround(static_cast<double>(page_dpi) / layer_dpi));
  return std::clamp(r, 1, 12);
}

void thicken_thin_strokes(GBitmap& mask) {
  const int rows = mask.rows(), cols = mask.columns();
  // Runs are measured on this copy while `mask` is written, so added pixels neither make a line
  // look thick nor get thickened in turn.
  GBitmap source(mask);
  // Cells off the page read as no ink, so a line along the page's edge can still count as thin.
  auto at = [&](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < cols && source[r][c]; };
  // Across: runs of pixels with no ink above or below.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols;) {
      int end = c;
      while (end < cols && at(r, end) && !at(r + 1, end) && !at(r - 1, end)) ++end;
      // A run in row 0 has no row below to gain and stays as it is.
      if (end - c >= HAIRLINE_LENGTH && r > 0)
        for (int k = c; k < end; ++k) mask[r - 1][k] = 1; // the row below, as rows go up
      // An empty run means this pixel is not part of a thin line; stepping on by one keeps the
      // loop moving.
      c = end > c ? end : c + 1;
    }
  // Down: runs of pixels with no ink left or right.
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows;) {
      int end = r;
      while (end < rows && at(end, c) && !at(end, c - 1) && !at(end, c + 1)) ++end;
      if (end - r >= HAIRLINE_LENGTH && c + 1 < cols)
        for (int k = r; k < end; ++k) mask[k][c + 1] = 1;
      r = end > r ? end : r + 1;
    }
}

// Growing across and then down covers a full square: with radius 2 a single pixel becomes 5 x 5.
GP<GBitmap> grow_mask(const GBitmap& mask, int radius) {
  const int rows = mask.rows(), cols = mask.columns();
  // Across first, then down, each a sliding count over 2 * radius + 1 cells.
  GBitmap across(rows, cols);
  for (int r = 0; r < rows; ++r) {
    const unsigned char* s = mask[r];
    unsigned char* d = across[r];
    int count = 0;
    // Loads all but the last cell of the first window; the loop below adds the cell at c + radius
    // before it writes.
    for (int c = 0; c < std::min(radius, cols); ++c) count += s[c] ? 1 : 0;
    for (int c = 0; c < cols; ++c) {
      if (c + radius < cols && s[c + radius]) count += 1;
      if (c - radius - 1 >= 0 && s[c - radius - 1]) count -= 1;
      d[c] = count > 0;
    }
  }
  GP<GBitmap> grown = new GBitmap(rows, cols);
  // One running count per column, so the downward pass can go row by row through memory.
  std::vector<int> count(static_cast<size_t>(cols), 0);
  for (int r = 0; r < std::min(radius, rows); ++r)
    for (int c = 0; c < cols; ++c) count[c] += across[r][c] ? 1 : 0;
  for (int r = 0; r < rows; ++r) {
    if (r + radius < rows)
      for (int c = 0; c < cols; ++c) count[c] += across[r + radius][c] ? 1 : 0;
    if (r - radius - 1 >= 0)
      for (int c = 0; c < cols; ++c) count[c] -= across[r - radius - 1][c] ? 1 : 0;
    unsigned char* d = (*grown)[r];
    for (int c = 0; c < cols; ++c) d[c] = count[c] > 0;
  }
  return grown;
}

ReducedLayer reduce_layer(const PixelImage& image, const GBitmap& use, bool use_inverse,
                          int reduction) {
  const int w = image.width(), h = image.height();
  // Rounded up so that the edge is covered: 10 pixels at reduction 3 give 4 cells, the last only
  // one pixel wide.
  const int lw = (w + reduction - 1) / reduction, lh = (h + reduction - 1) / reduction;
  ReducedLayer layer;
  layer.pixels = new GPixmap(lh, lw);
  layer.hidden = new GBitmap(lh, lw);
  std::vector<long long> sum(static_cast<size_t>(lw) * 4);
  uint8_t rgb[3];
  for (int ly = 0; ly < lh; ++ly) {
    std::fill(sum.begin(), sum.end(), 0);
    // Layer row ly counts from the bottom of the page, like the mask's rows.
    for (int r = ly * reduction; r < std::min(h, (ly + 1) * reduction); ++r) {
      const unsigned char* u = use[r];
      const int y = h - 1 - r;
      for (int x = 0; x < w; ++x) {
        // Skips unmarked pixels normally and marked ones when `use_inverse` is set. `use` must
        // cover the whole picture.
        if ((u[x] != 0) == use_inverse) continue;
        image.get_rgb(x, y, rgb);
        long long* cell = &sum[static_cast<size_t>(x / reduction) * 4];
        cell[0] += rgb[0], cell[1] += rgb[1], cell[2] += rgb[2], cell[3] += 1;
      }
    }
    GPixel* out = (*layer.pixels)[ly];
    unsigned char* hidden = (*layer.hidden)[ly];
    for (int lx = 0; lx < lw; ++lx) {
      const long long* cell = &sum[static_cast<size_t>(lx) * 4];
      // Without a counted pixel there is no mean to divide out, so the cell gets white as a
      // filler.
      if (cell[3] == 0) {
        hidden[lx] = 1;
        out[lx].r = out[lx].g = out[lx].b = 255;
        continue;
      }
      hidden[lx] = 0;
      // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
      out[lx].r = static_cast<unsigned char>((cell[0] + cell[3] / 2) / cell[3]);
      out[lx].g = static_cast<unsigned char>((cell[1] + cell[3] / 2) / cell[3]);
      out[lx].b = static_cast<unsigned char>((cell[2] + cell[3] / 2) / cell[3]);
    }
  }
  return layer;
}
