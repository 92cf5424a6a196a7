// Bilevel and gray images, one byte per pixel, rows stored bottom-up with a
// zero border, and their run-length compressed form.
#pragma once

#include "core/GCArray.h"
#include "core/GSmartPointer.h"
#include "core/ZeroedAllocator.h"

#include <vector>

// Pixel (r, c) is one byte; row 0 is the bottom row. In a bilevel bitmap
// (2 gray levels) 0 is white and 1 is black; in a gray bitmap the value
// counts coverage from 0 (white) to grays - 1 (black). Every row has at least
// border() zero bytes on each side; rows outside 0..rows()-1 read as zeros
// (a shared read-only row, long enough for rowsize() + border() bytes from
// its start minus the border).
//
// A bilevel bitmap may be held as runs instead of pixels (compress()); the
// first access to its rows decompresses it. Sizes are at most 65535 rows,
// 65535 columns and a border of 65535. A bitmap is not safe for concurrent
// use while one thread may decompress it.
class GBitmap : public GPEnabled {
public:
  static constexpr int MAX_SIZE = 0xFFFF;

  GBitmap() = default;
  GBitmap(int rows, int columns, int border = 0);
  // Copy of other with at least the given border.
  GBitmap(const GBitmap& other, int border = 0);
  GBitmap& operator=(const GBitmap&) = delete;

  // Discards all content: a zeroed bilevel bitmap. Sizes outside 0..65535
  // throw "(GBitmap::init) Illegal bitmap size".
  void init(int rows, int columns, int border = 0);
  // Copy of other's pixels and gray levels (other is decompressed if needed);
  // on itself only enlarges the border.
  void init(const GBitmap& other, int border = 0);
  // Re-lays the pixels with a border of at least minimum.
  void ensure_border(int minimum);

  // 2..256, else "(GBitmap::set_grays) Illegal number of gray levels".
  void set_grays(int n);
  int get_grays() const { return grays; }
  int rows() const { return nrows; }
  int columns() const { return ncolumns; }
  int get_border() const { return border; }
  // Distance between the starts of two consecutive rows (columns + border).
  int rowsize() const { return row_stride; }

  // Row r, with border() readable bytes before it and after its last column.
  // Out-of-range rows give the shared zero row (never write into it).
  unsigned char* operator[](int r) { return row(r); }
  const unsigned char* operator[](int r) const { return row(r); }

  bool is_compressed() const { return has_runs; }
  // Keeps the pixels as runs ("Cannot compress gray level bitmap" when
  // grays > 2).
  void compress();
  // Turns own runs back into pixels.
  void uncompress();
  // The run-length form (rows top first, runs alternating white and black,
  // one byte per run below 192, else two bytes 0xC0 + (n >> 8), n & 0xFF).
  // "Uninitialized bitmap" without rows or columns; "RLE: run length
  // overflow" for a run of 0x4000 pixels or more.
  GP<GCArray> encode() const;
  // Fills the bitmap (whose size is set) from `length` bytes of runs:
  // "(GBitmap::decode) Called with null argument",
  // "(GBitmap::decode) RLE synchronization lost" for a run past the end of a
  // row, "(GBitmap::decode) Not enough RLE data" when the runs end early.
  void decode(const unsigned char* runs, int length);

  // Adds the shape's pixel values (1 per black pixel of a compressed shape)
  // into this bitmap: shape pixel (r, c) onto (y + r, x + c), clipped.
  void blit(const GBitmap* shape, int x, int y);
  // The same with a reduction: shape pixel (r, c) adds onto pixel
  // (floor((y + r) / s), floor((x + c) / s)).
  void blit(const GBitmap* shape, int x, int y, int subsample);

private:
  int nrows = 0;
  int ncolumns = 0;
  int border = 0;
  int row_stride = 0;
  int grays = 2;
  // Pixels: border + rows * row_stride bytes (empty when held as runs).
  using Pixels = std::vector<unsigned char, ZeroedAllocator<unsigned char>>;
  mutable Pixels pixels;
  // Runs, valid when has_runs.
  mutable std::vector<unsigned char> runs;
  mutable bool has_runs = false;

  static unsigned char* zero_row();
  // operator[]: inline for a row in range of pixels at hand; the rest (out
  // of range, held as runs, not allocated) out of line.
  unsigned char* row(int r) const {
    if (static_cast<unsigned>(r) < static_cast<unsigned>(nrows) && !has_runs && !pixels.empty())
      return pixels.data() + border + static_cast<size_t>(r) * row_stride;
    return row_slow(r);
  }
  unsigned char* row_slow(int r) const;
  void allocate();
  void make_pixels() const;
  void encode_into(std::vector<unsigned char>& out) const;
  void decode_into(const unsigned char* data, int length, Pixels& out, int stride,
                   int border_bytes) const;
  void blit_pixels(const GBitmap& shape, long long x, long long y, int subsample);
  void blit_runs(const GBitmap& shape, long long x, long long y, int subsample);
};
