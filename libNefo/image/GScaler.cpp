/*
 * Scales gray and color images in two stages, working line by line. The ratio setters halve the
 * input size until the remaining reduction is at most a factor of two, then tabulate where each
 * output column and row falls in that reduced image. make_rectangles() turns a desired output area
 * into the reduced area and the input area it depends on, building tables that do not exist yet.
 * Both scale() methods then fetch two neighbouring reduced lines through a LineCache, blend them
 * vertically into one line buffer, and blend that buffer horizontally into the output row.
 */
#include "image/GScaler.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <algorithm>

namespace {

// v << shift limited to [lo, hi].
inline int clip_shift(int v, int shift, int lo, int hi) {
  // The shift is done in long long, so a large v cannot overflow before it is limited.
  return static_cast<int>(std::clamp(static_cast<long long>(v) << shift, static_cast<long long>(lo),
                                     static_cast<long long>(hi)));
}

// The value 1/16 * f of the way from a to a + d.
inline int interp(int f, int d) {
  // The 8 rounds to nearest, and the shift rounds down for negative d too: f = 4 gives 3 for d =
  // 10 and -2 for d = -10. With f in 0..15 the result stays between 0 and d, so a blend of two
  // byte values still fits a byte.
  return (8 + f * d) >> 4;
}

// Fills coord with the positions of the output pixel centers, stepping by denom/numer in
// sixteenths. The remainder is carried in z, as in a line-drawing algorithm, so no rounding error
// builds up along the row. Going from 2 to 4 pixels (numer 4, denom 2) gives -4, 4, 12, 16.
void prepare_coords(std::vector<int>& coord, int out_size, int red_size, long long numer,
                    long long denom) {
  coord.resize(static_cast<size_t>(out_size));
  const long long inc = denom * 16;
  const long long limit = (static_cast<long long>(red_size) - 1) * 16;
  // Half a step places the center of the first output pixel, and the 8 takes off half a reduced
  // pixel. When enlarging, the start is negative: (32 + 4) / 8 - 8 = -4.
  long long y = (inc + numer) / (2 * numer) - 8;
  long long z = numer / 2;
  for (int x = 0; x < out_size; x++) {
    // Only the upper end is limited here; scale() handles negative positions with the extra pixel
    // to the left of its line.
    coord[x] = static_cast<int>(std::min(y, limit));
    z += inc;
    y += z / numer;
    z = z % numer;
  }
}

} // namespace

GScaler::~GScaler() = default;

void GScaler::set_input_size(int w, int h) {
  if (w < 0 || h < 0) G_THROW("GScaler: illegal input size");
  // The tables depend on all sizes, so a change in one direction drops both. Setting the same size
  // again keeps them, along with ratios given earlier.
  if (w != in_width || h != in_height) {
    hcoord.clear();
    vcoord.clear();
  }
  in_width = w;
  in_height = h;
}

void GScaler::set_output_size(int w, int h) {
  if (w < 0 || h < 0) G_THROW("GScaler: illegal output size");
  if (w != out_width || h != out_height) {
    hcoord.clear();
    vcoord.clear();
  }
  out_width = w;
  out_height = h;
}

namespace {

void check_ratio_args(int in_w, int in_h, int out_w, int out_h, int& numer, int& denom,
                      int out_size, int in_size) {
  if (!(in_w && in_h && out_w && out_h))
    G_THROW("GScaler input_size and output_size are still undefined.");
  // numer and denom are references to the caller's own parameters, so the setter continues with
  // the replaced values.
  if (numer == 0 && denom == 0) {
    numer = out_size;
    denom = in_size;
  } else if (numer <= 0 || denom <= 0) {
    G_THROW("GScaler ratios must be both null or both positive");
  }
}

} // namespace

void GScaler::set_horz_ratio(int numer, int denom) {
  check_ratio_args(in_width, in_height, out_width, out_height, numer, denom, out_width, in_width);
  g_check_allocation(static_cast<long long>(out_width) * static_cast<long long>(sizeof(int)));
  long long n = numer;
  red_width = in_width;
  x_shift = 0;
  // Halves until the remaining ratio n/denom is at least 1/2. From 100 to 20 pixels, n goes 20,
  // 40, 80 while red_width goes 100, 50, 25, leaving x_shift = 2 and a ratio of 80/100 for the
  // interpolation. Rounding up keeps a reduced pixel for an odd last column.
  while (2 * n < denom) {
    x_shift += 1;
    red_width = (red_width + 1) >> 1;
    n *= 2;
  }
  prepare_coords(hcoord, out_width, red_width, n, denom);
}

void GScaler::set_vert_ratio(int numer, int denom) {
  check_ratio_args(in_width, in_height, out_width, out_height, numer, denom, out_height, in_height);
  g_check_allocation(static_cast<long long>(out_height) * static_cast<long long>(sizeof(int)));
  long long n = numer;
  red_height = in_height;
  y_shift = 0;
  while (2 * n < denom) {
    y_shift += 1;
    red_height = (red_height + 1) >> 1;
    n *= 2;
  }
  prepare_coords(vcoord, out_height, red_height, n, denom);
}

void GScaler::make_rectangles(const GRect& desired, GRect& reduced, GRect& required) {
  if (desired.xmin < 0 || desired.ymin < 0 || desired.xmax > out_width || desired.ymax > out_height)
    G_THROW("Desired output exceeds full image output rect");
  // An empty table means that no ratio has been set since the last size change; ratios chosen by
  // the caller are not overwritten.
  if (hcoord.empty()) set_horz_ratio(0, 0);
  if (vcoord.empty()) set_vert_ratio(0, 0);
  if (desired.isempty()) {
    reduced = GRect();
    required = GRect();
    return;
  }
  // Position -4 shifts to -1, which is outside the image, hence the limit at 0.
  reduced.xmin = std::max(hcoord[desired.xmin] >> 4, 0);
  reduced.ymin = std::max(vcoord[desired.ymin] >> 4, 0);
  // The upper bound includes the right neighbour only when the position has a fraction: 4 gives
  // (19 >> 4) + 1 = 2, so pixels 0 and 1, while 16 also gives 2 because pixel 1 alone decides the
  // value.
  reduced.xmax = std::min(((hcoord[desired.xmax - 1] + 15) >> 4) + 1, red_width);
  reduced.ymax = std::min(((vcoord[desired.ymax - 1] + 15) >> 4) + 1, red_height);
  required.xmin = reduced.xmin << x_shift;
  required.ymin = reduced.ymin << y_shift;
  // The last block may reach past the image: 5 columns reduce to 3, and 3 << 1 = 6 is cut back to
  // 5.
  required.xmax = static_cast<int>(
      std::min<long long>(static_cast<long long>(reduced.xmax) << x_shift, in_width));
  required.ymax = static_cast<int>(
      std::min<long long>(static_cast<long long>(reduced.ymax) << y_shift, in_height));
  required.xmin = std::min(required.xmin, in_width);
  required.ymin = std::min(required.ymin, in_height);
}

void GScaler::get_input_rect(const GRect& desired_output, GRect& required_input) {
  GRect reduced;
  make_rectangles(desired_output, reduced, required_input);
}

// ---------------------------------------------------------------------------

GColorScaler::GColorScaler(int in_w, int in_h, int out_w, int out_h) {
  set_input_size(in_w, in_h);
  set_output_size(out_w, out_h);
}

GColorScaler::~GColorScaler() = default;

namespace {

// Holds the last two reduced lines computed, by reduced row number.
template <class Pixel> class LineCache {
public:
  LineCache(int width) : buf1(static_cast<size_t>(width)), buf2(static_cast<size_t>(width)) {}
  // Returns the line for `row`, computing it with fill(row, line) when it is
  // not one of the last two. The line returned before stays valid.
  template <class Fill> const Pixel* get(int row, Fill&& fill) {
    if (row == row1) return buf1.data();
    if (row == row2) return buf2.data();
    // Swapping vectors moves no pixels, so a pointer to the line returned last remains good while
    // that line sits in buf2. The older line is overwritten. This relies on scale() asking for
    // rows in rising order.
    std::swap(buf1, buf2);
    std::swap(row1, row2);
    fill(row, buf1.data());
    row1 = row;
    return buf1.data();
  }

private:
  std::vector<Pixel> buf1, buf2;
  // Reduced rows start at 0, so -1 matches no request while the buffers are unfilled.
  int row1 = -1, row2 = -1;
};

} // namespace

void GColorScaler::scale(const GRect& provided, const GPixmap& input, const GRect& desired,
                         GPixmap& output) {
  GRect red, required;
  make_rectangles(desired, red, required);
  // The provided rectangle says where the input lies in the full image, so its size has to agree
  // with the pixmap before it is used to index rows.
  if (provided.width() != input.columns() || provided.height() != input.rows())
    G_THROW("Input pixmap does not match input rectangle");
  if (!desired.isempty() && (provided.xmin > required.xmin || provided.ymin > required.ymin ||
                             provided.xmax < required.xmax || provided.ymax < required.ymax))
    G_THROW("Provided input pixmap is too small");
  if (output.columns() != desired.width() || output.rows() != desired.height())
    output.init(desired.height(), desired.width());
  if (desired.isempty()) return;

  const int rw = red.width();
  LineCache<GPixel> cache(rw);
  const int xs = x_shift, ys = y_shift;
  // Produces reduced line fy over red.xmin..red.xmax. Without any reduction it copies pixels;
  // otherwise each reduced pixel is the rounded average of a block of 1 << xs by 1 << ys input
  // pixels.
  auto fill = [&](int fy, GPixel* line) {
    if (xs == 0 && ys == 0) {
      const GPixel* row = input[fy - provided.ymin] + (red.xmin - provided.xmin);
      std::copy(row, row + rw, line);
      return;
    }
    // Blocks are cut at the provided area, so a block at the image edge averages just the pixels
    // that exist.
    const int y0 = clip_shift(fy, ys, provided.ymin, provided.ymax);
    const int y1 = clip_shift(fy + 1, ys, provided.ymin, provided.ymax);
    const long long full = 1LL << (xs + ys);
    const long long half = full >> 1;
    for (int x = 0; x < rw; x++) {
      const int x0 = clip_shift(red.xmin + x, xs, provided.xmin, provided.xmax);
      const int x1 = clip_shift(red.xmin + x + 1, xs, provided.xmin, provided.xmax);
      long long sb = 0, sg = 0, sr = 0;
      for (int y = y0; y < y1; y++) {
        // Shifted by provided.xmin so that xx can stay a column of the full image.
        const GPixel* row = input[y - provided.ymin] - provided.xmin;
        for (int xx = x0; xx < x1; xx++) {
          sb += row[xx].b;
          sg += row[xx].g;
          sr += row[xx].r;
        }
      }
      const long long n = static_cast<long long>(y1 - y0) * (x1 - x0);
      GPixel& p = line[x];
      // A whole block needs no division: for 2 by 2 pixels with sum 10, (10 + 2) >> 2 = 3. Cut
      // blocks divide by their real pixel count n.
      if (n == full) {
        p.b = static_cast<unsigned char>((sb + half) >> (xs + ys));
        p.g = static_cast<unsigned char>((sg + half) >> (xs + ys));
        p.r = static_cast<unsigned char>((sr + half) >> (xs + ys));
      } else if (n > 0) {
        p.b = static_cast<unsigned char>((sb + n / 2) / n);
        p.g = static_cast<unsigned char>((sg + n / 2) / n);
        p.r = static_cast<unsigned char>((sr + n / 2) / n);
      } else {
        p = GPixel();
      }
    }
  };

  // Interpolated line with one extra copy on each side.
  std::vector<GPixel> lbuf(static_cast<size_t>(rw) + 2);
  GPixel* line = lbuf.data() + 1;
  for (int y = desired.ymin; y < desired.ymax; y++) {
    const int v = vcoord[y];
    const int fy = v >> 4, f = v & 15;
    // At the first and last reduced row both clamped indices can coincide, which repeats the edge
    // row instead of reading outside.
    const int fy1 = std::clamp(fy, red.ymin, red.ymax - 1);
    const int fy2 = std::clamp(fy + 1, red.ymin, red.ymax - 1);
    const GPixel* a = cache.get(fy1, fill);
    const GPixel* b = cache.get(fy2, fill);
    for (int x = 0; x < rw; x++) {
      line[x].b = static_cast<unsigned char>(a[x].b + interp(f, b[x].b - a[x].b));
      line[x].g = static_cast<unsigned char>(a[x].g + interp(f, b[x].g - a[x].g));
      line[x].r = static_cast<unsigned char>(a[x].r + interp(f, b[x].r - a[x].r));
    }
    // The copies serve the horizontal blend at the edges: position -4 reads line[-1] and line[0],
    // and a position on the last pixel reads line[rw] with weight 0.
    line[-1] = line[0];
    line[rw] = line[rw - 1];
    GPixel* out = output[y - desired.ymin];
    for (int x = desired.xmin; x < desired.xmax; x++) {
      const int h = hcoord[x];
      // h >> 4 rounds down and h & 15 is never negative, so -4 means index -1 with fraction 12.
      const GPixel* p = line + ((h >> 4) - red.xmin);
      const int g = h & 15;
      GPixel& o = out[x - desired.xmin];
      o.b = static_cast<unsigned char>(p[0].b + interp(g, p[1].b - p[0].b));
      o.g = static_cast<unsigned char>(p[0].g + interp(g, p[1].g - p[0].g));
      o.r = static_cast<unsigned char>(p[0].r + interp(g, p[1].r - p[0].r));
    }
  }
}

// ---------------------------------------------------------------------------

GGrayScaler::GGrayScaler(int in_w, int in_h, int out_w, int out_h) {
  set_input_size(in_w, in_h);
  set_output_size(out_w, out_h);
}

GGrayScaler::~GGrayScaler() = default;

// Works like the color version, but on int lines whose levels are already stretched to 0..255. The
// conversion comes before averaging, so the rounding of both stages happens on the fine scale.
void GGrayScaler::scale(const GRect& provided, const GBitmap& input, const GRect& desired,
                        GBitmap& output) {
  GRect red, required;
  make_rectangles(desired, red, required);
  if (provided.width() != input.columns() || provided.height() != input.rows())
    G_THROW("Input pixmap does not match input rectangle");
  if (!desired.isempty() && (provided.xmin > required.xmin || provided.ymin > required.ymin ||
                             provided.xmax < required.xmax || provided.ymax < required.ymax))
    G_THROW("Provided input pixmap is too small");
  if (output.columns() != desired.width() || output.rows() != desired.height())
    output.init(desired.height(), desired.width());
  output.set_grays(256);
  if (desired.isempty()) return;

  // Input levels stretched to 0..255.
  unsigned char conv[256];
  const int g = input.get_grays();
  // With 4 gray levels, 0..3 become 0, 85, 170, 255. Byte values at or above g map to 255.
  for (int i = 0; i < 256; i++)
    conv[i] = static_cast<unsigned char>(i < g ? (i * 255 + (g - 1) / 2) / (g - 1) : 255);

  const int rw = red.width();
  LineCache<int> cache(rw);
  const int xs = x_shift, ys = y_shift;
  auto fill = [&](int fy, int* line) {
    if (xs == 0 && ys == 0) {
      const unsigned char* row = input[fy - provided.ymin] + (red.xmin - provided.xmin);
      for (int x = 0; x < rw; x++) line[x] = conv[row[x]];
      return;
    }
    const int y0 = clip_shift(fy, ys, provided.ymin, provided.ymax);
    const int y1 = clip_shift(fy + 1, ys, provided.ymin, provided.ymax);
    const long long full = 1LL << (xs + ys);
    const long long half = full >> 1;
    for (int x = 0; x < rw; x++) {
      const int x0 = clip_shift(red.xmin + x, xs, provided.xmin, provided.xmax);
      const int x1 = clip_shift(red.xmin + x + 1, xs, provided.xmin, provided.xmax);
      long long sum = 0;
      for (int y = y0; y < y1; y++) {
        const unsigned char* row = input[y - provided.ymin] - provided.xmin;
        for (int xx = x0; xx < x1; xx++) sum += conv[row[xx]];
      }
      const long long n = static_cast<long long>(y1 - y0) * (x1 - x0);
      // The same split as for color: shift for a whole block, divide for one cut at the edge.
      if (n == full)
        line[x] = static_cast<int>((sum + half) >> (xs + ys));
      else
        line[x] = n > 0 ? static_cast<int>((sum + n / 2) / n) : 0;
    }
  };

  std::vector<int> lbuf(static_cast<size_t>(rw) + 2);
  int* line = lbuf.data() + 1;
  for (int y = desired.ymin; y < desired.ymax; y++) {
    const int v = vcoord[y];
    const int fy = v >> 4, f = v & 15;
    const int* a = cache.get(std::clamp(fy, red.ymin, red.ymax - 1), fill);
    const int* b = cache.get(std::clamp(fy + 1, red.ymin, red.ymax - 1), fill);
    for (int x = 0; x < rw; x++) line[x] = a[x] + interp(f, b[x] - a[x]);
    line[-1] = line[0];
    line[rw] = line[rw - 1];
    unsigned char* out = output[y - desired.ymin];
    for (int x = desired.xmin; x < desired.xmax; x++) {
      const int h = hcoord[x];
      const int* p = line + ((h >> 4) - red.xmin);
      // The blend lies between two levels of 0..255, so the cast loses nothing.
      out[x - desired.xmin] = static_cast<unsigned char>(p[0] + interp(h & 15, p[1] - p[0]));
    }
  }
}
