/*
 * Checks a bitmap class: its run-length encoding and decoding, its borders, its limits on size and
 * gray levels, and the adding of one bitmap into another at a reduction. The round-trip and blit
 * tests use random shapes from a fixed seed and compare the result with pixels or sums taken
 * beforehand. Order matters there: reading rows of a compressed bitmap turns it back into pixels,
 * so whatever is meant to work on the runs has to run before the pixel loop. Row 0 is the bottom
 * row, while runs are stored from the top row down.
 */
#include "image/GBitmap.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns the text of the GException that f throws, or a marker that matches none of the expected
// texts, so a missing throw fails the comparison. Exceptions of other types pass through to the
// test framework.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no exception)";
}

// A bitmap from rows written top row first ('X' black).
GP<GBitmap> from_rows(const std::vector<std::string>& top_down, int border = 0) {
  int rows = static_cast<int>(top_down.size());
  // The width comes from the first row, so the other rows must be at least that long; with no rows
  // there is no first row to look at.
  int cols = rows ? static_cast<int>(top_down[0].size()) : 0;
  GP<GBitmap> bm = new GBitmap(rows, cols, border);
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < cols; ++c) (*bm)[rows - 1 - i][c] = top_down[i][c] == 'X';
  return bm;
}

// Density is a percentage: 0 gives an all-white bitmap and 100 an all-black one.
GP<GBitmap> random_bitmap(std::mt19937& rng, int rows, int cols, int density) {
  GP<GBitmap> bm = new GBitmap(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) (*bm)[r][c] = static_cast<int>(rng() % 100) < density;
  return bm;
}

std::vector<unsigned char> runs_of(const GBitmap& bm) {
  GP<GCArray> a = bm.encode();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a->data());
  return std::vector<unsigned char>(p, p + a->size());
}

} // namespace

TEST(GBitmap, RunLengthForm) {
  struct Case {
    std::vector<std::string> rows;
    // Runs alternate between white and black and each row starts with white, so a row that begins
    // with ink needs a leading run of 0: "XX..." is 0 white, 2 black, 3 white.
    std::vector<unsigned char> runs;
  } cases[] = {
      {{"....."}, {5}},
      {{"XX..."}, {0, 2, 3}},
      {{"..XXX"}, {2, 3}},
      {{"X.X.X", "....."}, {0, 1, 1, 1, 1, 1, 5}}, // top row first
  };
  for (const Case& c : cases) {
    GP<GBitmap> bm = from_rows(c.rows);
    EXPECT_EQ(runs_of(*bm), c.runs) << c.rows[0];
    GBitmap back(bm->rows(), bm->columns());
    back.decode(c.runs.data(), static_cast<int>(c.runs.size()));
    for (int r = 0; r < bm->rows(); ++r)
      for (int col = 0; col < bm->columns(); ++col) EXPECT_EQ(back[r][col], (*bm)[r][col]);
  }
  // Runs of 191 and 192 pixels take one and two bytes.
  GBitmap wide(1, 191 + 192 + 300);
  for (int c = 191; c < 191 + 192; ++c) wide[0][c] = 1;
  // A two-byte run holds 14 bits: the first byte is 0xC0 plus the upper six, the second the lower
  // eight. 192 is 0x00C0, giving 0xC0, 192; 300 is 0x012C, giving 0xC1, 44.
  EXPECT_EQ(runs_of(wide), (std::vector<unsigned char>{191, 0xC0, 192, 0xC1, 44}));
  GBitmap overflow(1, 0x4000);
  EXPECT_EQ(message_of([&] { overflow.encode(); }), "RLE: run length overflow");
  // 0x3FFF is the largest value 14 bits can hold, one less than the blank row that was refused
  // above.
  GBitmap longest(1, 0x3FFF);
  EXPECT_EQ(runs_of(longest), (std::vector<unsigned char>{0xFF, 0xFF}));
}

TEST(GBitmap, CompressAndDecodeRoundTrip) {
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    // Widths of up to 700 make runs in both the one-byte and the two-byte form likely.
    int rows = 1 + static_cast<int>(rng() % 40), cols = 1 + static_cast<int>(rng() % 700);
    GP<GBitmap> bm = random_bitmap(rng, rows, cols, static_cast<int>(rng() % 101));
    // The reference pixels have to be copied before compress(), while the bitmap still holds them.
    GBitmap copy(*bm, 3);
    bm->compress();
    EXPECT_TRUE(bm->is_compressed());
    std::vector<unsigned char> runs = runs_of(*bm);
    GBitmap decoded(rows, cols, 1);
    decoded.decode(runs.data(), static_cast<int>(runs.size()));
    GBitmap from_compressed(*bm, 2); // copies straight from the runs
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        ASSERT_EQ(decoded[r][c], copy[r][c]);
        ASSERT_EQ(from_compressed[r][c], copy[r][c]);
        ASSERT_EQ((*bm)[r][c], copy[r][c]); // reading rows decompresses
      }
    EXPECT_FALSE(bm->is_compressed());
  }
}

TEST(GBitmap, DecodeErrors) {
  GBitmap bm(2, 4);
  // 2 + 3 passes the row end at 4; a run may not continue into the next row.
  const unsigned char sync[] = {2, 3};    // 5 pixels in a row of 4
  const unsigned char early[] = {4, 1};   // second row ends early
  const unsigned char half[] = {4, 0xC0}; // two-byte run cut short
  EXPECT_EQ(message_of([&] { bm.decode(sync, 2); }), "(GBitmap::decode) RLE synchronization lost");
  EXPECT_EQ(message_of([&] { bm.decode(early, 2); }), "(GBitmap::decode) Not enough RLE data");
  EXPECT_EQ(message_of([&] { bm.decode(half, 2); }), "(GBitmap::decode) Not enough RLE data");
  EXPECT_EQ(message_of([&] { bm.decode(nullptr, 0); }),
            "(GBitmap::decode) Called with null argument");
  // A bitmap without a size is refused even when the run data itself is present.
  GBitmap empty;
  EXPECT_EQ(message_of([&] { empty.decode(sync, 2); }), "Uninitialized bitmap");
  EXPECT_EQ(message_of([&] { empty.encode(); }), "Uninitialized bitmap");
}

TEST(GBitmap, GrayLevels) {
  GBitmap bm(3, 3);
  EXPECT_EQ(bm.get_grays(), 2);
  // The accepted range is 2 to 256, and these values lie on both sides of it.
  for (int n : {1, 0, 257, -5})
    EXPECT_EQ(message_of([&] { bm.set_grays(n); }),
              "(GBitmap::set_grays) Illegal number of gray levels");
  bm.set_grays(256);
  EXPECT_EQ(bm.get_grays(), 256);
  EXPECT_EQ(message_of([&] { bm.compress(); }), "Cannot compress gray level bitmap");
  // A compressed bitmap that becomes gray holds pixels again.
  GP<GBitmap> mask = from_rows({"X.X", ".X."});
  mask->compress();
  mask->set_grays(5);
  EXPECT_FALSE(mask->is_compressed());
  // Row 1 is the top row "X.X". Its ink keeps the value 1 and is not rescaled to the new number of
  // levels.
  EXPECT_EQ((*mask)[1][0], 1);
}

TEST(GBitmap, BordersAndZeroRows) {
  GP<GBitmap> bm = from_rows({"XXX", "XXX"}, 2);
  const GBitmap& cbm = *bm;
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(cbm[r][-1], 0);
    EXPECT_EQ(cbm[r][-2], 0);
    EXPECT_EQ(cbm[r][3], 0);
    EXPECT_EQ(cbm[r][4], 0);
  }
  // Row numbers outside the bitmap read as white too, however far away they are.
  for (int r : {-3, -1, 2, 1000})
    for (int c = -2; c < 5; ++c) EXPECT_EQ(cbm[r][c], 0);
  bm->ensure_border(5);
  EXPECT_EQ(bm->get_border(), 5);
  // 3 columns plus one border of 5: a row's size counts the border once, not once per side.
  EXPECT_EQ(bm->rowsize(), 8);
  for (int r = 0; r < 2; ++r)
    for (int c = -5; c < 8; ++c) EXPECT_EQ(cbm[r][c], (c >= 0 && c < 3) ? 1 : 0);
  bm->init(*bm, 1); // onto itself: keeps pixels and the larger border
  EXPECT_EQ(bm->get_border(), 5);
  EXPECT_EQ(cbm[1][2], 1);
  // A compressed bitmap keeps a new border for when it is decompressed.
  bm->compress();
  bm->ensure_border(7);
  // This read is what decompresses the bitmap, and column -7 exists because the new border was
  // remembered.
  EXPECT_EQ(cbm[0][-7], 0);
  EXPECT_EQ(cbm[0][0], 1);
  EXPECT_EQ(bm->get_border(), 7);
  EXPECT_EQ(message_of([&] { GBitmap big(0x10000, 1); }), "(GBitmap::init) Illegal bitmap size");
  EXPECT_EQ(message_of([&] { GBitmap neg(-1, 1); }), "(GBitmap::init) Illegal bitmap size");
}

// blit against a direct per-pixel computation, for pixel and run shapes at
// several reductions and positions that cross every edge.
TEST(GBitmap, BlitMatchesPerPixelSum) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    int s = 1 + static_cast<int>(rng() % 5);
    int rows = 1 + static_cast<int>(rng() % 20), cols = 1 + static_cast<int>(rng() % 20);
    GBitmap target(rows, cols, static_cast<int>(rng() % 3));
    // Three overlapping shapes can add up to 3 * s * s in one pixel, more than the top level of 2
    // * s * s; the expected sums are compared without any clamping.
    target.set_grays(s * s * 2 + 1);
    std::vector<int> expect(static_cast<size_t>(rows * cols), 0);
    for (int k = 0; k < 3; ++k) {
      int sr = 1 + static_cast<int>(rng() % 30), sc = 1 + static_cast<int>(rng() % 30);
      GP<GBitmap> shape = random_bitmap(rng, sr, sc, 50);
      // Positions run from -30 to 9 past the far edge in unreduced pixels, so a shape can lie
      // partly or wholly outside the target.
      int x = static_cast<int>(rng() % (cols * s + 40)) - 30;
      int y = static_cast<int>(rng() % (rows * s + 40)) - 30;
      for (int r = 0; r < sr; ++r)
        for (int c = 0; c < sc; ++c) {
          long long tr = y + r, tc = x + c;
          // Rounds down for negative positions as well. With s = 3, row -1 gives -((1 + 2) / 3) =
          // -1, where plain division would give 0 and count the pixel in the first target row.
          tr = tr >= 0 ? tr / s : -((-tr + s - 1) / s);
          tc = tc >= 0 ? tc / s : -((-tc + s - 1) / s);
          if (tr >= 0 && tr < rows && tc >= 0 && tc < cols)
            expect[tr * cols + tc] += (*shape)[r][c];
        }
      // Compressing has to wait until the sums are taken, since reading the shape's rows would
      // decompress it again.
      if (k == 1) shape->compress();
      // Without a reduction, the last shape goes through the blit overload that takes no factor.
      if (s == 1 && k == 2)
        target.blit(shape, x, y);
      else
        target.blit(shape, x, y, s);
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) ASSERT_EQ(target[r][c], expect[r * cols + c]) << "case " << i;
  }
}

// New bitmaps start white even when their memory held ink a moment ago (the
// pixels come from allocations that are not cleared a second time).
TEST(GBitmap, NewBitmapsStartWhiteOnReusedMemory) {
  for (int size : {7, 300, 1500}) {
    for (int round = 0; round < 3; ++round) {
      {
        GBitmap inked(size, size, 4);
        // Inks the 4 border columns on both sides as well as the pixels. The bitmap is freed at
        // the end of this block, leaving inked memory for the next one to receive.
        for (int r = 0; r < size; ++r) std::memset(inked[r] - 4, 0xFF, size + 8);
      }
      GBitmap fresh(size, size, 4);
      fresh.init(size, size + 1, 2); // re-laid in place
      bool white = true;
      // Covers a row beyond each end and the 2 border columns on both sides of the size + 1
      // columns.
      for (int r = -1; r <= size; ++r)
        for (int c = -2; c < size + 3; ++c) white &= fresh[r][c] == 0;
      EXPECT_TRUE(white) << size << " round " << round;
    }
  }
}
