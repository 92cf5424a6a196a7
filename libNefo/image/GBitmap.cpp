/*
 * Holds an image either as bytes or as runs and adds images onto one another with optional
 * reduction. Bytes and runs replace each other: compress() moves to runs, while row access,
 * set_grays() above 2 and blitting onto the bitmap move back to bytes through make_pixels(). The
 * conversion also happens behind const calls, which is why the storage is mutable. encode_into()
 * and decode_into() carry the run format for both the compressed state and the public encode() and
 * decode(), and blit_runs() reads that format directly so that a compressed shape need not be
 * expanded.
 */
#include "image/GBitmap.h"

#include "core/GException.h"
#include "core/GLimits.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows outside a bitmap read from here. It is long enough for the largest
// row_stride + border (3 * 65535), so it never has to grow while other
// threads hold pointers into it.
unsigned char shared_zeros[3 * 65536];

// Rounds toward minus infinity, for s > 0. Plain division rounds toward zero and would fold pixels
// just below row 0 onto it: floor_div(-1, 3) is -1, not 0.
long long floor_div(long long a, long long s) {
  return a >= 0 ? a / s : -((-a + s - 1) / s);
}

void check_size(int rows, int columns, int border) {
  if (rows < 0 || columns < 0 || border < 0 || rows > GBitmap::MAX_SIZE ||
      columns > GBitmap::MAX_SIZE || border > GBitmap::MAX_SIZE)
    G_THROW("(GBitmap::init) Illegal bitmap size");
}

void put_run(std::vector<unsigned char>& out, int n) {
  // The two-byte form has 14 bits for the length, because the top two bits mark it: 200 becomes C0
  // C8, and 300 becomes C1 2C.
  if (n >= 0x4000) G_THROW("RLE: run length overflow");
  if (n < 192) {
    out.push_back(static_cast<unsigned char>(n));
  } else {
    out.push_back(static_cast<unsigned char>(0xC0 + (n >> 8)));
    out.push_back(static_cast<unsigned char>(n & 0xFF));
  }
}

// Reads one run; false when the data end (also in the middle of a
// two-byte run).
bool get_run(const unsigned char* data, size_t length, size_t& pos, int& n) {
  if (pos >= length) return false;
  int b = data[pos++];
  if (b >= 0xC0) {
    if (pos >= length) return false;
    b = ((b - 0xC0) << 8) | data[pos++];
  }
  n = b;
  return true;
}

} // namespace

unsigned char* GBitmap::zero_row() {
  return shared_zeros;
}

GBitmap::GBitmap(int rows, int columns, int border) {
  init(rows, columns, border);
}

GBitmap::GBitmap(const GBitmap& other, int border) : GPEnabled() {
  init(other, border);
}

void GBitmap::init(int rows, int columns, int border_bytes) {
  check_size(rows, columns, border_bytes);
  nrows = rows;
  ncolumns = columns;
  border = border_bytes;
  row_stride = columns + border_bytes;
  grays = 2;
  runs.clear();
  runs.shrink_to_fit();
  has_runs = false;
  allocate();
}

void GBitmap::allocate() {
  // The right border of one row is the left border of the next, so one extra border closes the
  // buffer. With 3 rows, 5 columns and a border of 2 the stride is 7 and the buffer 23 bytes; the
  // rows start at 2, 9 and 16.
  long long bytes = static_cast<long long>(nrows) * row_stride + border;
  Pixels fresh;
  if (nrows > 0 && ncolumns > 0) {
    g_check_allocation(bytes);
    fresh = Pixels(static_cast<size_t>(bytes));
  }
  pixels.swap(fresh);
}

void GBitmap::init(const GBitmap& other, int border_bytes) {
  // Initialising from itself must not reset the fields first, or the content would be lost.
  if (&other == this) {
    ensure_border(border_bytes);
    return;
  }
  check_size(other.nrows, other.ncolumns, border_bytes);
  nrows = other.nrows;
  ncolumns = other.ncolumns;
  border = border_bytes;
  row_stride = ncolumns + border;
  grays = other.grays;
  runs.clear();
  has_runs = false;
  if (other.has_runs) {
    // The runs are expanded straight into this bitmap with its own border, and the other bitmap
    // stays compressed. The size fields must be set by now, since decode_into() reads them.
    decode_into(other.runs.data(), static_cast<int>(other.runs.size()), pixels, row_stride, border);
    return;
  }
  allocate();
  if (other.pixels.empty()) return;
  for (int r = 0; r < nrows; ++r) std::memcpy((*this)[r], other[r], static_cast<size_t>(ncolumns));
}

void GBitmap::ensure_border(int minimum) {
  if (minimum <= border) return;
  check_size(nrows, ncolumns, minimum);
  // Runs store no border, so new layout numbers are enough here; the next expansion uses them.
  if (pixels.empty()) {
    border = minimum;
    row_stride = ncolumns + border;
    return;
  }
  Pixels old;
  old.swap(pixels);
  // The old layout is saved because allocate() works from the new fields, and the copy below needs
  // both.
  int old_border = border, old_stride = row_stride;
  border = minimum;
  row_stride = ncolumns + border;
  allocate();
  for (int r = 0; r < nrows; ++r)
    std::memcpy(&pixels[static_cast<size_t>(border) + static_cast<size_t>(r) * row_stride],
                &old[static_cast<size_t>(old_border) + static_cast<size_t>(r) * old_stride],
                static_cast<size_t>(ncolumns));
}

void GBitmap::set_grays(int n) {
  if (n < 2 || n > 256) G_THROW("(GBitmap::set_grays) Illegal number of gray levels");
  // Runs can tell only zero from nonzero, so a bitmap with more gray levels has to be held as
  // bytes.
  if (n > 2 && has_runs) make_pixels();
  grays = n;
}

unsigned char* GBitmap::row_slow(int r) const {
  // The range is tested before the runs, so reading outside the bitmap does not expand it.
  if (r < 0 || r >= nrows) return zero_row() + border;
  if (has_runs) make_pixels();
  if (pixels.empty()) return zero_row() + border;
  return &pixels[static_cast<size_t>(border) + static_cast<size_t>(r) * row_stride];
}

// ------------------------------------------------------------ run lengths

void GBitmap::make_pixels() const {
  if (!has_runs) return;
  // Expanding into a local buffer keeps the runs intact if decoding throws.
  Pixels fresh;
  decode_into(runs.data(), static_cast<int>(runs.size()), fresh, row_stride, border);
  pixels.swap(fresh);
  runs.clear();
  runs.shrink_to_fit();
  has_runs = false;
}

void GBitmap::compress() {
  if (grays > 2) G_THROW("Cannot compress gray level bitmap");
  if (has_runs || pixels.empty()) return;
  std::vector<unsigned char> out;
  // The bytes are dropped only after encoding succeeds, so an overlong run leaves the bitmap as it
  // was. Any nonzero byte counts as black and comes back as 1.
  encode_into(out);
  runs.swap(out);
  has_runs = true;
  pixels.clear();
  pixels.shrink_to_fit();
}

void GBitmap::uncompress() {
  make_pixels();
}

void GBitmap::encode_into(std::vector<unsigned char>& out) const {
  if (nrows == 0 || ncolumns == 0) G_THROW("Uninitialized bitmap");
  if (has_runs) {
    out = runs;
    return;
  }
  out.clear();
  for (int r = nrows - 1; r >= 0; --r) {
    const unsigned char* row = (*this)[r];
    int c = 0;
    // Each row starts afresh with a white run, which is 0 long when the first pixel is black: 1 1
    // 0 gives 0, 2, 1. No end mark is written; a reader knows a row is complete when its runs add
    // up to the column count.
    bool black = false;
    while (c < ncolumns) {
      int e = c;
      if (black)
        while (e < ncolumns && row[e]) ++e;
      else
        while (e < ncolumns && !row[e]) ++e;
      put_run(out, e - c);
      c = e;
      black = !black;
    }
  }
}

GP<GCArray> GBitmap::encode() const {
  std::vector<unsigned char> out;
  encode_into(out);
  return new GCArray(out.data(), static_cast<int>(out.size()));
}

void GBitmap::decode_into(const unsigned char* data, int length, Pixels& out, int stride,
                          int border_bytes) const {
  long long bytes = static_cast<long long>(nrows) * stride + border_bytes;
  g_check_allocation(bytes);
  // Only black runs are written below, so white pixels and borders rely on this buffer starting
  // out zeroed. It replaces the caller's buffer after the last row, so a throw leaves that one
  // unchanged.
  Pixels fresh(static_cast<size_t>(bytes));
  size_t pos = 0, end = length > 0 ? static_cast<size_t>(length) : 0;
  for (int r = nrows - 1; r >= 0; --r) {
    unsigned char* row =
        &fresh[static_cast<size_t>(border_bytes) + static_cast<size_t>(r) * stride];
    int c = 0;
    bool black = false;
    while (c < ncolumns) {
      int n;
      if (!get_run(data, end, pos, n)) G_THROW("(GBitmap::decode) Not enough RLE data");
      // Checked before the write, so a run cannot reach into the border or the next row.
      if (n > ncolumns - c) G_THROW("(GBitmap::decode) RLE synchronization lost");
      if (black) std::memset(row + c, 1, static_cast<size_t>(n));
      c += n;
      black = !black;
    }
  }
  out.swap(fresh);
}

void GBitmap::decode(const unsigned char* data, int length) {
  if (nrows == 0 || ncolumns == 0) G_THROW("Uninitialized bitmap");
  if (!data) G_THROW("(GBitmap::decode) Called with null argument");
  // The old runs and gray level are given up only after this has succeeded.
  decode_into(data, length, pixels, row_stride, border);
  runs.clear();
  runs.shrink_to_fit();
  has_runs = false;
  grays = 2;
}

// ------------------------------------------------------------------- blit

void GBitmap::blit(const GBitmap* shape, int x, int y) {
  blit(shape, x, y, 1);
}

void GBitmap::blit(const GBitmap* shape, int x, int y, int subsample) {
  if (!shape || subsample < 1) return;
  const long long s = subsample;
  // The bounds are compared in 64 bits, since columns times the reduction may exceed an int.
  if (x >= ncolumns * s || y >= nrows * s || static_cast<long long>(x) + shape->ncolumns < 0 ||
      static_cast<long long>(y) + shape->nrows < 0)
    return;
  if (nrows == 0 || ncolumns == 0) return;
  if (has_runs) make_pixels();
  if (shape->has_runs)
    blit_runs(*shape, x, y, subsample);
  else if (!shape->pixels.empty())
    blit_pixels(*shape, x, y, subsample);
}

void GBitmap::blit_pixels(const GBitmap& shape, long long x, long long y, int subsample) {
  const long long s = subsample;
  const long long width = ncolumns * s;
  // Clips shape columns to those landing on this bitmap. From here x + c is never negative, so
  // plain division and remainder are enough for columns.
  long long c0 = std::max(0LL, -x);
  long long c1 = std::min<long long>(shape.ncolumns, width - x);
  if (c0 >= c1) return;
  for (int r = 0; r < shape.nrows; ++r) {
    long long tr = floor_div(y + r, s);
    if (tr < 0) continue;
    if (tr >= nrows) break;
    const unsigned char* src = shape[r];
    unsigned char* dst = (*this)[static_cast<int>(tr)];
    if (s == 1) {
      for (long long c = c0; c < c1; ++c)
        dst[x + c] = static_cast<unsigned char>(dst[x + c] + src[c]);
      continue;
    }
    // Tracks the target column by counting instead of dividing per pixel. With s = 3 and a first
    // global column of 4, tc and phase both start at 1: two pixels go to column 1, then three to
    // column 2.
    long long gx = x + c0;
    long long tc = gx / s;
    long long phase = gx % s;
    for (long long c = c0; c < c1; ++c) {
      dst[tc] = static_cast<unsigned char>(dst[tc] + src[c]);
      if (++phase == s) {
        phase = 0;
        ++tc;
      }
    }
  }
}

void GBitmap::blit_runs(const GBitmap& shape, long long x, long long y, int subsample) {
  const long long s = subsample;
  const long long width = ncolumns * s;
  const unsigned char* data = shape.runs.data();
  const size_t length = shape.runs.size();
  size_t pos = 0;
  for (int r = shape.nrows - 1; r >= 0; --r) {
    long long tr = floor_div(y + r, s);
    // Runs can only be read in sequence, so a row outside the target is still parsed, with dst
    // null, to reach the rows after it.
    unsigned char* dst = (tr >= 0 && tr < nrows) ? (*this)[static_cast<int>(tr)] : nullptr;
    int c = 0;
    bool black = false;
    while (c < shape.ncolumns) {
      int n;
      if (!get_run(data, length, pos, n) || n > shape.ncolumns - c)
        G_THROW("RLE: synchronization lost");
      if (black && dst && n > 0) {
        // Global columns [g0, g1) of the page, clipped to this bitmap.
        long long g0 = std::max(0LL, x + c);
        long long g1 = std::min(width, x + c + n);
        if (s == 1) {
          for (long long g = g0; g < g1; ++g) dst[g] = static_cast<unsigned char>(dst[g] + 1);
        } else {
          while (g0 < g1) {
            long long tc = g0 / s;
            // Cuts the run at the borders of the reduced pixels and adds each piece's length at
            // once. With s = 3, the run [4, 10) adds 2 to column 1, 3 to column 2 and 1 to column
            // 3.
            long long next = std::min(g1, (tc + 1) * s);
            dst[tc] = static_cast<unsigned char>(dst[tc] + (next - g0));
            g0 = next;
          }
        }
      }
      c += n;
      black = !black;
    }
  }
}
