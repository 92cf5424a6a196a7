/*
 * Stores colour images and reduces, corrects, dithers and paints them. Pixels lie either in the
 * pixmap's own store or in a caller's borrowed buffer; writable row access copies a borrowed
 * buffer first, so the in-place operations do not alter the caller's data. The reductions build
 * their result in a fresh store made by init(), and therefore copy the source first when it is
 * this same pixmap. color_correct() and stencil() share gamma_table(), which keeps the last
 * computed table behind a lock.
 */
#include "image/GPixmap.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "core/GThreads.h"
#include "image/GBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

const GPixel GPixel::WHITE = {255, 255, 255};
const GPixel GPixel::BLACK = {0, 0, 0};

namespace {

// 0x10000 / n for n = 1..255: averaging without division.
struct InverseTable {
  // Fixed-point reciprocals with 16 fraction bits, rounded down; v[4] is 16384.
  unsigned v[256];
  InverseTable() {
    v[0] = 0x10000;
    for (int n = 1; n < 256; n++) v[n] = 0x10000 / n;
  }
};

const InverseTable& inverse_table() {
  static const InverseTable table;
  return table;
}

inline unsigned average(uint64_t sum, uint64_t n) {
  // Below 256 pixels the sum is at most 255 * 255, so the product fits 32 bits, and adding 0x8000
  // rounds: sum 10 over 4 pixels gives (163840 + 32768) >> 16 = 3. Larger boxes divide and drop
  // the fraction.
  if (n >= 256) return static_cast<unsigned>(sum / n);
  return (static_cast<unsigned>(sum) * inverse_table().v[n] + 0x8000) >> 16;
}

// The 16x16 ordered dither matrix, first index from x.
struct DitherMatrix {
  int m[16][16];
  DitherMatrix() {
    for (int i = 0; i < 16; i++)
      for (int j = 0; j < 16; j++) {
        int v = 0;
        for (int k = 0; k < 4; k++) {
          int bi = (i >> k) & 1, bj = (j >> k) & 1;
          // The lowest position bits set the highest value bits, so neighbouring positions get
          // thresholds far apart: m[0][0], m[1][0], m[0][1] and m[1][1] are 0, 128, 192 and 64.
          // The 256 positions take each value 0..255 once.
          v |= (bi ^ bj) << (7 - 2 * k);
          v |= bj << (6 - 2 * k);
        }
        m[i][j] = v;
      }
  }
};

// Per-position offsets and a quantiser indexed by value + bias.
struct Dither {
  int d[16][16];
  unsigned char quant[400];
  // Added to a value before indexing quant, since a dark pixel plus a negative offset can fall
  // below 0.
  int bias;
};

const Dither& dither_666() {
  static const Dither table = [] {
    Dither t{};
    DitherMatrix m;
    // Offsets run from 25 down to -25, about half the step of 51 each way. A flat 100 becomes 125
    // or 75 at the extremes and quantises to 102 or 51, so an area mixes the two levels.
    for (int i = 0; i < 16; i++)
      for (int j = 0; j < 16; j++) t.d[i][j] = (13005 - 102 * m.m[i][j]) / 512;
    t.bias = 51;
    for (int v = -51; v <= 306; v++) {
      // Picks the nearest multiple of 51. Values up to 25 are handled apart, because division of a
      // negative number rounds toward zero, and the cap keeps values above 255 at level 5.
      int level = v <= 25 ? 0 : std::min((v + 25) / 51, 5);
      t.quant[v + t.bias] = static_cast<unsigned char>(level * 51);
    }
    return t;
  }();
  return table;
}

const Dither& dither_32k() {
  static const Dither table = [] {
    Dither t{};
    DitherMatrix m;
    for (int i = 0; i < 16; i++)
      for (int j = 0; j < 16; j++) t.d[i][j] = (2040 - 16 * m.m[i][j]) / 512;
    t.bias = 8;
    for (int v = -8; v <= 263; v++) {
      // Levels are 3 + 8k, whose top five bits are k, with 255 at the upper end. A value of 100
      // becomes 107 with offset 3 (103) and 99 with offset -3 (97).
      int q = v <= 3 ? 3 : (v >= 252 ? 255 : 3 + 8 * ((v + 4) / 8));
      t.quant[v + t.bias] = static_cast<unsigned char>(q);
    }
    return t;
  }();
  return table;
}

void apply_dither(GPixmap& pm, const Dither& t, int xmin, int ymin) {
  // Pointing q at the entry for 0 lets negative sums index the table directly.
  const unsigned char* q = t.quant + t.bias;
  for (int y = 0; y < pm.rows(); y++) {
    GPixel* row = pm[y];
    // Screen coordinates make separately dithered pieces join without a break in the pattern.
    // Unsigned arithmetic keeps the & 15 right for negative origins: -1 gives 15.
    unsigned Y = static_cast<unsigned>(y) + static_cast<unsigned>(ymin);
    for (int x = 0; x < pm.columns(); x++) {
      unsigned X = static_cast<unsigned>(x) + static_cast<unsigned>(xmin);
      GPixel& p = row[x];
      p.r = q[p.r + t.d[X & 15][Y & 15]];
      // Each channel reads the matrix at a shifted position, so the three do not all step up at
      // the same pixels.
      p.g = q[p.g + t.d[(X + 5) & 15][(Y + 11) & 15]];
      p.b = q[p.b + t.d[(X + 11) & 15][(Y + 5) & 15]];
    }
  }
}

GCriticalSection gamma_lock;
// The gamma that cached_table was built for. -1 lies outside the accepted range, so the first
// request always fills the table. Both are guarded by gamma_lock.
double cached_gamma = -1;
unsigned char cached_table[256];

void check_size(int rows, int columns) {
  if (rows < 0 || columns < 0 || rows > 0xFFFF || columns > 0xFFFF)
    G_THROW("(GPixmap::init) Illegal size");
}

} // namespace

GPixmap::GPixmap(int rows, int columns, const GPixel* filler) {
  init(rows, columns, filler);
}

GPixmap::~GPixmap() = default;

void GPixmap::init(int rows, int columns, const GPixel* filler) {
  check_size(rows, columns);
  // The old store is freed before the filler is read, so filler must not point into this pixmap's
  // own pixels.
  store.reset();
  pixels = nullptr;
  owned = true;
  nrows = rows;
  ncolumns = columns;
  long long n = static_cast<long long>(rows) * columns;
  if (n > 0) {
    g_check_allocation(n * static_cast<long long>(sizeof(GPixel)));
    store.reset(new GPixel[n]);
    pixels = store.get();
    if (filler) std::fill(pixels, pixels + n, *filler);
  }
}

void GPixmap::init(const GPixmap& source, const GRect& rect) {
  // The init() below frees the pixels that would be copied, so a self-copy goes through a
  // temporary.
  if (&source == this) {
    GP<GPixmap> copy = new GPixmap;
    copy->init(source);
    init(*copy, rect);
    return;
  }
  init(std::max(rect.height(), 0), std::max(rect.width(), 0));
  GRect inside;
  if (!inside.intersect(rect, GRect(0, 0, source.columns(), source.rows()))) return;
  // Source pixels land at their offset within rect: with rect.xmin = -2, source column 0 goes to
  // column 2, and columns 0 and 1 are not copied to.
  for (int y = inside.ymin; y < inside.ymax; y++)
    std::memcpy((*this)[y - rect.ymin] + (inside.xmin - rect.xmin), source[y] + inside.xmin,
                sizeof(GPixel) * inside.width());
}

void GPixmap::init(const GPixmap& source) {
  init(source, GRect(0, 0, source.columns(), source.rows()));
}

void GPixmap::borrow_data(GPixel* data, int rows, int columns) {
  check_size(rows, columns);
  // Any own store is freed here, so data must not come from it. With store empty, the borrowed
  // buffer is never freed by this pixmap.
  store.reset();
  nrows = rows;
  ncolumns = columns;
  pixels = data;
  owned = false;
}

void GPixmap::make_owned() {
  long long n = static_cast<long long>(nrows) * ncolumns;
  // The copy is complete before any field changes, so a failed allocation leaves the pixmap still
  // borrowing.
  std::unique_ptr<GPixel[]> copy(new GPixel[n]);
  std::copy(pixels, pixels + n, copy.get());
  store = std::move(copy);
  pixels = store.get();
  owned = true;
}

void GPixmap::gamma_table(double gamma, unsigned char table[256]) {
  // Written as a negated range test so that NaN is refused too.
  if (!(gamma >= 0.1 && gamma <= 10)) G_THROW("(GPixmap::color_correct) Illegal parameter");
  if (gamma > 0.999 && gamma < 1.001) {
    for (int i = 0; i < 256; i++) table[i] = static_cast<unsigned char>(i);
    return;
  }
  // Held until the copy at the end, so another thread cannot refill the shared table halfway
  // through it.
  GCriticalSectionLock lock(&gamma_lock);
  if (gamma != cached_gamma) {
    for (int i = 0; i < 256; i++) {
      // The exponent is 1 / gamma, so factors above 1 brighten: with gamma 2, entry 64 becomes
      // 128, while 0 and 255 stay put.
      double x = std::pow(i * (1.0 / 255.0), 1.0 / gamma);
      int v = static_cast<int>(std::floor(x * 255.0 + 0.5));
      cached_table[i] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
    cached_gamma = gamma;
  }
  std::memcpy(table, cached_table, 256);
}

void GPixmap::color_correct(double gamma) {
  if (gamma > 0.999 && gamma < 1.001) return;
  unsigned char table[256];
  gamma_table(gamma, table);
  for (int y = 0; y < nrows; y++) {
    GPixel* row = (*this)[y];
    for (int x = 0; x < ncolumns; x++) {
      row[x].b = table[row[x].b];
      row[x].g = table[row[x].g];
      row[x].r = table[row[x].r];
    }
  }
}

void GPixmap::ordered_666_dither(int xmin, int ymin) {
  apply_dither(*this, dither_666(), xmin, ymin);
}

void GPixmap::ordered_32k_dither(int xmin, int ymin) {
  apply_dither(*this, dither_32k(), xmin, ymin);
}

void GPixmap::downsample(const GPixmap* source, int factor, const GRect* rect) {
  if (!source) G_THROW("(GPixmap::downsample) Called with null argument");
  if (factor < 1) G_THROW("(GPixmap::downsample) Illegal reduction factor");
  // init() would free the source pixels before they are read, so reducing a pixmap onto itself
  // works from a copy.
  if (source == this) {
    GP<GPixmap> copy = new GPixmap;
    copy->init(*source);
    downsample(copy, factor, rect);
    return;
  }
  const int sw = source->columns(), sh = source->rows();
  // Rounds up, so a partial box at the edge still gives a pixel: 10 columns reduced by 4 give 3,
  // the last averaging columns 8 and 9.
  const int fw = static_cast<int>((static_cast<long long>(sw) + factor - 1) / factor);
  const int fh = static_cast<int>((static_cast<long long>(sh) + factor - 1) / factor);
  GRect r(0, 0, fw, fh);
  if (rect) {
    if (rect->xmin < 0 || rect->ymin < 0 || rect->xmax > fw || rect->ymax > fh)
      G_THROW("(GPixmap::downsample) Specified rectangle overflows destination pixmap");
    r = *rect;
  }
  init(std::max(r.height(), 0), std::max(r.width(), 0));
  if (r.isempty()) return;
  const int w = r.width();
  // One blue, green, red triple per output column, gathered over the source rows of a box so that
  // the source is read row by row. A large box can exceed 32 bits, hence 64-bit sums.
  std::vector<uint64_t> sum(3 * static_cast<size_t>(w));
  for (int y = r.ymin; y < r.ymax; y++) {
    // The start of a box lies inside the source and fits an int; only its end may pass the edge,
    // so that is computed in 64 bits and clipped.
    const int sy0 = y * factor;
    const int sy1 = static_cast<int>(std::min<long long>(static_cast<long long>(sy0) + factor, sh));
    std::fill(sum.begin(), sum.end(), 0);
    for (int sy = sy0; sy < sy1; sy++) {
      const GPixel* srow = (*source)[sy];
      for (int x = 0; x < w; x++) {
        const int sx0 = (r.xmin + x) * factor;
        const int sx1 =
            static_cast<int>(std::min<long long>(static_cast<long long>(sx0) + factor, sw));
        unsigned sb = 0, sg = 0, sr = 0;
        for (int sx = sx0; sx < sx1; sx++) {
          sb += srow[sx].b;
          sg += srow[sx].g;
          sr += srow[sx].r;
        }
        sum[3 * x] += sb;
        sum[3 * x + 1] += sg;
        sum[3 * x + 2] += sr;
      }
    }
    GPixel* drow = (*this)[y - r.ymin];
    const uint64_t nrows_box = static_cast<uint64_t>(sy1 - sy0);
    for (int x = 0; x < w; x++) {
      const int sx0 = (r.xmin + x) * factor;
      const int sx1 =
          static_cast<int>(std::min<long long>(static_cast<long long>(sx0) + factor, sw));
      // Counts the pixels really summed, so clipped edge boxes are not darkened. It is at least 1,
      // as each box starts inside the source.
      const uint64_t n = nrows_box * static_cast<uint64_t>(sx1 - sx0);
      drow[x].b = static_cast<unsigned char>(average(sum[3 * x], n));
      drow[x].g = static_cast<unsigned char>(average(sum[3 * x + 1], n));
      drow[x].r = static_cast<unsigned char>(average(sum[3 * x + 2], n));
    }
  }
}

namespace {

inline unsigned char round16(int sum) {
  // Expects weights that add up to 16; bytes then give at most (4080 + 8) >> 4 = 255, and no clamp
  // is needed.
  return static_cast<unsigned char>((sum + 8) >> 4);
}

// One 3x3 output block of one channel from a 4x4 source block s[row][col].
void block43(const int s[4][4], int o[3][3]) {
  // Corners weigh 11 + 2 + 2 + 1, edge middles 7 + 7 + 1 + 1, and the centre is a plain mean of
  // the four inner pixels, so a flat block keeps its value.
  o[0][0] = round16(11 * s[0][0] + 2 * (s[0][1] + s[1][0]) + s[1][1]);
  o[0][2] = round16(11 * s[0][3] + 2 * (s[0][2] + s[1][3]) + s[1][2]);
  o[2][0] = round16(11 * s[3][0] + 2 * (s[2][0] + s[3][1]) + s[2][1]);
  o[2][2] = round16(11 * s[3][3] + 2 * (s[2][3] + s[3][2]) + s[2][2]);
  o[0][1] = round16(7 * (s[0][1] + s[0][2]) + s[1][1] + s[1][2]);
  o[2][1] = round16(7 * (s[3][1] + s[3][2]) + s[2][1] + s[2][2]);
  o[1][0] = round16(7 * (s[1][0] + s[2][0]) + s[1][1] + s[2][1]);
  o[1][2] = round16(7 * (s[1][3] + s[2][3]) + s[1][2] + s[2][2]);
  o[1][1] = (s[1][1] + s[1][2] + s[2][1] + s[2][2] + 2) >> 2;
}

} // namespace

void GPixmap::downsample43(const GPixmap* source, const GRect* rect) {
  if (!source) G_THROW("(GPixmap::downsample43) Called with null argument");
  if (source == this) {
    GP<GPixmap> copy = new GPixmap;
    copy->init(*source);
    downsample43(copy, rect);
    return;
  }
  const int sw = source->columns(), sh = source->rows();
  // Three quarters of the size, rounded up: 10 columns give 8.
  const int fw = (3 * sw + 3) >> 2, fh = (3 * sh + 3) >> 2;
  GRect r(0, 0, fw, fh);
  if (rect) {
    if (rect->xmin < 0 || rect->ymin < 0 || rect->xmax > fw || rect->ymax > fh)
      G_THROW("(GPixmap::downsample43) Specified rectangle overflows destination pixmap");
    r = *rect;
  }
  init(std::max(r.height(), 0), std::max(r.width(), 0));
  if (r.isempty()) return;
  // Blocks stay aligned to the whole image rather than to rect, so a partial result has the same
  // pixels as the full one. They are counted outward: output columns 4..7 need blocks 1 and 2.
  const int bx0 = r.xmin / 3, bx1 = (r.xmax + 2) / 3;
  const int by0 = r.ymin / 3, by1 = (r.ymax + 2) / 3;
  int s[3][4][4];
  int o[3][3][3];
  for (int by = by0; by < by1; by++) {
    for (int bx = bx0; bx < bx1; bx++) {
      for (int rr = 0; rr < 4; rr++) {
        // Past the edge the last source row or column is repeated. At width 10 the third block
        // wants columns 8..11 and reads 8, 9, 9, 9.
        const GPixel* srow = (*source)[std::min(4 * by + rr, sh - 1)];
        for (int cc = 0; cc < 4; cc++) {
          const GPixel& p = srow[std::min(4 * bx + cc, sw - 1)];
          s[0][rr][cc] = p.b;
          s[1][rr][cc] = p.g;
          s[2][rr][cc] = p.r;
        }
      }
      for (int c = 0; c < 3; c++) block43(s[c], o[c]);
      for (int rr = 0; rr < 3; rr++) {
        const int y = 3 * by + rr;
        // Blocks overlapping the border of rect also produce pixels outside it, which must be
        // dropped, as they have no place in this pixmap.
        if (y < r.ymin || y >= r.ymax) continue;
        GPixel* drow = (*this)[y - r.ymin];
        for (int cc = 0; cc < 3; cc++) {
          const int x = 3 * bx + cc;
          if (x < r.xmin || x >= r.xmax) continue;
          GPixel& d = drow[x - r.xmin];
          d.b = static_cast<unsigned char>(o[0][rr][cc]);
          d.g = static_cast<unsigned char>(o[1][rr][cc]);
          d.r = static_cast<unsigned char>(o[2][rr][cc]);
        }
      }
    }
  }
}

void GPixmap::stencil(const GBitmap* mask, const GPixmap* foreground, int foreground_reduction,
                      const GRect* foreground_rect, double gamma) {
  if (!mask || !foreground) G_THROW("(GPixmap::stencil) Called with null argument");
  if (foreground_reduction < 1) G_THROW("(GPixmap::stencil) Illegal reduction");
  const long long red = foreground_reduction;
  // The foreground's size in enlarged pixels, in 64 bits because the product may exceed an int.
  const long long fw = red * foreground->columns(), fh = red * foreground->rows();
  long long xoff = 0, yoff = 0;
  if (foreground_rect) {
    const GRect& r = *foreground_rect;
    if (r.xmin < 0 || r.ymin < 0 || r.xmax > fw || r.ymax > fh)
      G_THROW("(GPixmap::stencil) Specified rectangle overflows foreground pixmap");
    xoff = r.xmin;
    yoff = r.ymin;
  }
  // The painted area is the overlap of this pixmap, the mask and the foreground beyond the offset,
  // which keeps the row and column indices below in range. The rectangle's far corner is checked
  // above but does not limit the area.
  const int height =
      static_cast<int>(std::min<long long>(std::min(nrows, mask->rows()), fh - yoff));
  const int width =
      static_cast<int>(std::min<long long>(std::min(ncolumns, mask->columns()), fw - xoff));
  if (height <= 0 || width <= 0) return;

  const int maxgray = mask->get_grays() - 1;
  int weight[256] = {0};
  // Opacity in 1/65536 units for partly covered pixels. With 5 gray levels maxgray is 4 and
  // weight[1] is 16384, so 200 painted with 100 becomes 200 - 25 = 175. A bilevel mask needs no
  // weights, since each set pixel is opaque.
  for (int a = 1; a < maxgray; a++) weight[a] = (a * 0x10000) / maxgray;
  unsigned char gtable[256];
  // Gamma is applied to the foreground colours only; the pixels already here are blended as they
  // are.
  gamma_table(gamma, gtable);

  for (int y = 0; y < height; y++) {
    const unsigned char* mrow = (*mask)[y];
    const GPixel* frow = (*foreground)[static_cast<int>((yoff + y) / red)];
    GPixel* row = (*this)[y];
    // Follows the foreground column by counting instead of dividing per pixel. With red = 3 and
    // xoff = 4, fx and within start at 1, so two pixels use column 1 before column 2 begins.
    long long fx = (xoff) / red;
    long long within = xoff % red;
    for (int x = 0; x < width; x++) {
      const int a = mrow[x];
      if (a) {
        const GPixel& src = frow[fx];
        const int fb = gtable[src.b], fg = gtable[src.g], fr = gtable[src.r];
        GPixel& d = row[x];
        if (a >= maxgray) {
          d.b = static_cast<unsigned char>(fb);
          d.g = static_cast<unsigned char>(fg);
          d.r = static_cast<unsigned char>(fr);
        } else {
          const int w = weight[a];
          d.b = static_cast<unsigned char>(d.b - ((w * (d.b - fb)) >> 16));
          d.g = static_cast<unsigned char>(d.g - ((w * (d.g - fg)) >> 16));
          d.r = static_cast<unsigned char>(d.r - ((w * (d.r - fr)) >> 16));
        }
      }
      // Runs for unpainted pixels too, or the foreground would slip out of step with x.
      if (++within == red) {
        within = 0;
        fx++;
      }
    }
  }
}
