/*
 * Checks a colour pixmap: filling and copying, borrowed pixel memory, gamma correction, box and
 * 4:3 reductions, painting through a mask, and two ordered dithers. Small images are built from a
 * formula in x and y, so an expected pixel can be worked out by hand from its position. Where an
 * operation accepts a rectangle, the partial result is compared with the matching part of the full
 * one or with hand-computed pixels, and a rectangle that is too large must raise an error.
 */
#include "image/GPixmap.h"
#include "core/GException.h"
#include "image/GBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

// Each channel is narrowed to eight bits, so arguments should stay within 0 to 255.
GPixel px(int r, int g, int b) {
  GPixel p;
  p.r = static_cast<unsigned char>(r);
  p.g = static_cast<unsigned char>(g);
  p.b = static_cast<unsigned char>(b);
  return p;
}

// The callback receives the column first, while the pixmap is indexed by row first.
template <class F> GP<GPixmap> make(int rows, int columns, F value) {
  GP<GPixmap> pm = new GPixmap(rows, columns);
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < columns; x++) (*pm)[y][x] = value(x, y);
  return pm;
}

// Gives the text of a thrown GException, or "(no error)" so that a call that fails to throw does
// not match the expected text.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no error)";
}

TEST(GPixmap, InitFillsAndCopiesRectangles) {
  const GPixel red = px(255, 0, 0);
  GPixmap pm(3, 4, &red);
  EXPECT_EQ(pm.rows(), 3);
  EXPECT_EQ(pm.columns(), 4);
  EXPECT_EQ(pm[2][3], red);
  GP<GPixmap> src = make(5, 6, [](int x, int y) { return px(x, y, x + y); });
  GPixmap part;
  // The rectangle is x, y, width, height, so it takes columns 2 to 4 and rows 1 to 2. Its last
  // pixel is source (4, 2), hence the blue value 6.
  part.init(*src, GRect(2, 1, 3, 2));
  ASSERT_EQ(part.rows(), 2);
  ASSERT_EQ(part.columns(), 3);
  EXPECT_EQ(part[0][0], px(2, 1, 3));
  EXPECT_EQ(part[1][2], px(4, 2, 6));
  EXPECT_EQ(message_of([] { GPixmap(70000, 1); }), "(GPixmap::init) Illegal size");
}

TEST(GPixmap, BorrowedPixelsAreCopiedBeforeWriting) {
  GPixel data[4] = {px(1, 1, 1), px(2, 2, 2), px(3, 3, 3), px(4, 4, 4)};
  GPixmap pm;
  pm.borrow_data(data, 2, 2);
  // Reading through a const reference leaves the borrowed memory in use; access through pm itself
  // is what allows writing.
  const GPixmap& view = pm;
  EXPECT_EQ(view[1][0], px(3, 3, 3));
  pm[1][0] = px(9, 9, 9);
  // The write landed in the pixmap's own copy, so the lender's array is unchanged while the view
  // shows the new value.
  EXPECT_EQ(data[2], px(3, 3, 3));
  EXPECT_EQ(view[1][0], px(9, 9, 9));
  EXPECT_EQ(view[1][1], px(4, 4, 4));
}

TEST(GPixmap, ColorCorrect) {
  GP<GPixmap> pm = make(1, 3, [](int x, int) { return px(x * 64, 255, 0); });
  // A factor this close to 1 leaves the pixels as they are.
  pm->color_correct(1.0005);
  EXPECT_EQ((*pm)[0][1], px(64, 255, 0));
  pm->color_correct(2.0);
  // 0 and 255 map to themselves whatever the factor; the values between them move.
  EXPECT_EQ((*pm)[0][0], px(0, 255, 0));
  EXPECT_EQ((*pm)[0][1], px(128, 255, 0)); // sqrt(64/255) * 255 = 127.75
  EXPECT_EQ((*pm)[0][2], px(181, 255, 0)); // sqrt(128/255) * 255 = 180.66
  // NaN needs its own case because it compares false with both limits, so a test for being too
  // small or too large would let it through.
  for (double bad : {0.05, 10.5, -1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(message_of([&] { pm->color_correct(bad); }),
              "(GPixmap::color_correct) Illegal parameter")
        << bad;
  // The cached table follows the factor asked for.
  unsigned char a[256], b[256];
  GPixmap::gamma_table(2.2, a);
  GPixmap::gamma_table(0.5, b);
  EXPECT_EQ(a[128], 186);
  EXPECT_EQ(b[128], 64); // (128/255)^2 * 255 = 64.25
  // Going back to 2.2 after 0.5 must bring back the first result, not the table computed last.
  GPixmap::gamma_table(2.2, b);
  EXPECT_EQ(b[128], 186);
}

TEST(GPixmap, Downsample) {
  GP<GPixmap> src = make(10, 10, [](int x, int y) { return px(x * 20, y * 20, (x + y) * 10); });
  GPixmap out;
  out.downsample(src, 3);
  // Sizes round up: 10 / 3 leaves a remainder, so a fourth column and row are made from the single
  // source column and row left over.
  ASSERT_EQ(out.columns(), 4);
  ASSERT_EQ(out.rows(), 4);
  // Full 3x3 box: columns 0..2 average 20, rows 3..5 average 80.
  EXPECT_EQ(out[1][0], px(20, 80, 50));
  // Last column: 1x3 boxes of column 9; last row: 3x1 boxes of row 9.
  EXPECT_EQ(out[0][3], px(180, 20, 100));
  EXPECT_EQ(out[3][0], px(20, 180, 100));
  // The corner is the single pixel (9, 9).
  EXPECT_EQ(out[3][3], px(180, 180, 180));

  // Rounding of a 3x3 box of 0..8: 36 / 9 = 4.
  GP<GPixmap> ramp = make(3, 3, [](int x, int y) { return px(x + 3 * y, 0, 255); });
  out.downsample(ramp, 3);
  EXPECT_EQ(out[0][0], px(4, 0, 255));

  // A rectangle gives the same pixels as the full reduction.
  GPixmap full, part;
  full.downsample(src, 3);
  // The rectangle is in output pixels: columns 1 to 3 and rows 2 to 3, which takes in the partial
  // boxes at the far edges.
  GRect rect(1, 2, 3, 2);
  part.downsample(src, 3, &rect);
  ASSERT_EQ(part.columns(), 3);
  ASSERT_EQ(part.rows(), 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(part[y][x], full[y + 2][x + 1]);
  GRect over(0, 0, 5, 4);
  EXPECT_EQ(message_of([&] { part.downsample(src, 3, &over); }),
            "(GPixmap::downsample) Specified rectangle overflows destination pixmap");
  // Large factors average everything into one pixel.
  out.downsample(src, 1000);
  ASSERT_EQ(out.columns(), 1);
  // A factor larger than the image uses the pixels there are: red runs from 0 to 180 in steps of
  // 20, with a mean of 90.
  EXPECT_EQ(out[0][0].r, 90);
}

TEST(GPixmap, Downsample43) {
  GP<GPixmap> block = make(4, 4, [](int x, int y) { return px(0, 0, 4 * y + x); });
  GPixmap out;
  out.downsample43(block);
  ASSERT_EQ(out.columns(), 3);
  ASSERT_EQ(out.rows(), 3);
  // Each 4x4 block becomes 3x3. The weights of a corner pixel are 11, 2, 2 and 1 and those of an
  // edge pixel 7, 7, 1 and 1; both add up to 16, and the 8 added before the shift rounds to
  // nearest.
  EXPECT_EQ(out[0][0].b, 1);  // (11*0 + 2*(1+4) + 5 + 8) >> 4
  EXPECT_EQ(out[0][1].b, 2);  // (7*(1+2) + 5 + 6 + 8) >> 4
  EXPECT_EQ(out[1][0].b, 6);  // (7*(4+8) + 5 + 9 + 8) >> 4
  EXPECT_EQ(out[1][1].b, 8);  // (5+6+9+10+2) >> 2
  EXPECT_EQ(out[2][2].b, 14); // (11*15 + 2*(11+14) + 10 + 8) >> 4

  // 5x5 gives 4x4; the second block repeats the last column and row.
  GP<GPixmap> five = make(5, 5, [](int x, int y) { return px(x * 10, y * 10, 7); });
  out.downsample43(five);
  ASSERT_EQ(out.columns(), 4);
  ASSERT_EQ(out.rows(), 4);
  EXPECT_EQ(out[0][3], px(40, 2, 7)); // g: (2 * (0 + 10) + 10 + 8) >> 4
  // The same sum with x and y exchanged: row 4 is repeated, so green stays 40 and red becomes 38
  // >> 4 = 2.
  EXPECT_EQ(out[3][0], px(2, 40, 7));
  GRect over(0, 0, 5, 4);
  EXPECT_EQ(message_of([&] { out.downsample43(five, &over); }),
            "(GPixmap::downsample43) Specified rectangle overflows destination pixmap");
  GPixmap part;
  // Starts inside the first block and reaches into the second, so neither edge of the rectangle
  // has to fall on a block boundary.
  GRect rect(1, 1, 3, 2);
  part.downsample43(five, &rect);
  GPixmap full;
  full.downsample43(five);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(part[y][x], full[y + 1][x + 1]);
}

TEST(GPixmap, StencilPaintsThroughTheMask) {
  const GPixel white = px(255, 255, 255);
  GPixmap target(4, 4, &white);
  GBitmap mask(4, 4);
  mask[0][0] = 1;
  mask[3][3] = 1;
  mask[1][2] = 1;
  // Foreground 2x2 at reduction 2: each colour covers a 2x2 cell.
  GP<GPixmap> fg = make(2, 2, [](int x, int y) { return px(x * 100, y * 100, 50); });
  target.stencil(&mask, fg, 2, nullptr, 1.0);
  EXPECT_EQ(target[0][0], px(0, 0, 50));
  EXPECT_EQ(target[3][3], px(100, 100, 50));
  // Target column 2, row 1 falls in foreground cell (2 / 2, 1 / 2) = (1, 0), which gives red 100
  // and green 0.
  EXPECT_EQ(target[1][2], px(100, 0, 50));
  EXPECT_EQ(target[0][1], white);

  // With a foreground rectangle, target (0, 0) sits at (1, 1) of the
  // foreground area, and the area processed ends with the foreground.
  GPixmap shifted(4, 4, &white);
  GBitmap all(4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) all[y][x] = 1;
  // The rectangle is measured in enlarged foreground pixels, 4x4 here. Its 3x3 size limits
  // painting to target rows and columns 0 to 2, so the last ones stay white although the mask is
  // set there.
  GRect rect(1, 1, 3, 3);
  shifted.stencil(&all, fg, 2, &rect, 1.0);
  EXPECT_EQ(shifted[0][0], px(0, 0, 50));
  EXPECT_EQ(shifted[0][1], px(100, 0, 50));
  EXPECT_EQ(shifted[2][2], px(100, 100, 50));
  EXPECT_EQ(shifted[3][0], white);
  EXPECT_EQ(shifted[0][3], white);
  // Columns 1 to 4 do not fit into an enlarged foreground that ends at column 3.
  GRect over(1, 1, 4, 3);
  EXPECT_EQ(message_of([&] { shifted.stencil(&all, fg, 2, &over, 1.0); }),
            "(GPixmap::stencil) Specified rectangle overflows foreground pixmap");
}

TEST(GPixmap, StencilBlendsGrayLevelsAndCorrectsTheForeground) {
  GBitmap mask(1, 3);
  mask.set_grays(5);
  // With 5 levels, 4 is full cover, 2 is half and 0 leaves the target alone.
  mask[0][0] = 2;
  mask[0][1] = 4;
  mask[0][2] = 0;
  GPixmap target(1, 3);
  target[0][0] = px(200, 100, 0);
  target[0][1] = px(1, 2, 3);
  target[0][2] = px(7, 7, 7);
  const GPixel colour = px(100, 201, 128);
  // One foreground pixel at reduction 3 covers the three target columns.
  GPixmap fg(1, 1, &colour);
  // Green shows the rounding: 100 - 201 = -101, half of it rounds down to -51, and 100 + 51 = 151.
  target.stencil(&mask, &fg, 3, nullptr, 1.0);
  // Weight 1/2: c - ((0x8000 * (c - f)) >> 16), the shift rounding down.
  EXPECT_EQ(target[0][0], px(150, 151, 64));
  EXPECT_EQ(target[0][1], colour);
  EXPECT_EQ(target[0][2], px(7, 7, 7));
  // The foreground goes through the gamma table.
  GPixmap again(1, 3);
  again.stencil(&mask, &fg, 3, nullptr, 2.2);
  unsigned char table[256];
  GPixmap::gamma_table(2.2, table);
  // The fully covered pixel is the one to compare, as its result does not depend on what the
  // target held before.
  EXPECT_EQ(again[0][1], px(table[100], table[201], table[128]));
}

// Offset d for matrix value m, and the 6-level quantiser.
int level666(int v) {
  // Rounds to the nearest multiple of 51: 25 gives 0, 26 gives 51 and 77 gives 102. The first test
  // also catches negative values, and the cap of 5 keeps larger ones at 255.
  return v <= 25 ? 0 : std::min((v + 25) / 51, 5) * 51;
}

TEST(GPixmap, Ordered666DitherFollowsTheMatrix) {
  // First row of the matrix; the red channel of pixel (0, j) uses entry j.
  const int row0[16] = {0, 192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 255};
  for (int j = 0; j < 16; j++) {
    // The division drops the fraction toward zero: entry 0 gives 25 and entry 255 gives -25, so
    // the first value to reach 51 runs from 1 up to 51.
    const int d = (13005 - 102 * row0[j]) / 512;
    // The smallest value that dithers to 51 is 26 - d.
    int first51 = -1;
    // Stops at the first input that becomes 51; if none does, first51 stays -1 and the comparison
    // fails.
    for (int v = 0; v < 256 && first51 < 0; v++) {
      GPixmap pm(16, 1, nullptr);
      for (int y = 0; y < 16; y++) pm[y][0] = px(v, 0, 0);
      pm.ordered_666_dither(0, 0);
      if (pm[j][0].r == 51) first51 = v;
    }
    EXPECT_EQ(first51, 26 - d) << "row entry " << j;
  }
  // Every output is a palette level, and the pattern repeats every 16.
  GP<GPixmap> ramp = make(32, 32, [](int x, int y) { return px(x * 8, y * 8, 100); });
  GP<GPixmap> a = make(32, 32, [&](int x, int y) { return (*ramp)[y][x]; });
  GP<GPixmap> b = make(32, 32, [&](int x, int y) { return (*ramp)[y][x]; });
  a->ordered_666_dither(3, 5);
  // Both offsets differ from the first call's by 16, one full period, so the two results must
  // agree pixel by pixel.
  b->ordered_666_dither(19, 21);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      EXPECT_EQ((*a)[y][x], (*b)[y][x]);
      EXPECT_EQ((*a)[y][x].r % 51, 0);
      // A palette level is left unchanged by the quantiser, so this holds just when blue is a
      // multiple of 51 within range.
      EXPECT_EQ(level666((*a)[y][x].b), (*a)[y][x].b);
    }
}

TEST(GPixmap, Ordered32kDither) {
  GP<GPixmap> pm = make(16, 16, [](int, int) { return px(0, 122, 255); });
  pm->ordered_32k_dither(0, 0);
  std::set<int> greens;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      // The lowest level comes out as 3, not 0, while 255 stays 255.
      EXPECT_EQ((*pm)[y][x].r, 3);
      EXPECT_EQ((*pm)[y][x].b, 255);
      greens.insert((*pm)[y][x].g);
    }
  // 122 lies just below 123, and the dither may push it up to the next level, 8 higher. Comparing
  // sets requires both levels to appear and no third.
  EXPECT_EQ(greens, (std::set<int>{123, 131}));
}

} // namespace
