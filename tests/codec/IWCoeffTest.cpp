#include "codec/IWCoeff.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(IWCoeff, FourSamplesLeaveTheLastOddSampleAlone) {
  short x[4] = {0, 0, 0, 100};
  IWCoeff::backward_filter(x, 0, 4, 0, 1);
  // Even: x0 -= (-100 + 16) >> 5, x2 -= (900 + 16) >> 5; odd: x1 += (x0 + x2 + 1) >> 1.
  EXPECT_EQ(x[0], 3);
  EXPECT_EQ(x[2], -28);
  EXPECT_EQ(x[1], -12);
  EXPECT_EQ(x[3], 100);
  // With a fifth sample, x3 gets the two-tap update.
  short y[5] = {0, 0, 0, 100, 0};
  IWCoeff::backward_filter(y, 0, 5, 0, 1);
  EXPECT_EQ(y[3], 100 + ((y[2] + y[4] + 1) >> 1));
}

TEST(IWCoeff, ShortRowsAndTheLastSamples) {
  // One sample: only the even step, which reads zeros.
  short one[1] = {40};
  IWCoeff::backward_filter(one, 0, 1, 0, 1);
  EXPECT_EQ(one[0], 40 - (16 >> 5));
  // Two samples: x1 += x0.
  short two[2] = {10, 5};
  IWCoeff::backward_filter(two, 0, 2, 0, 1);
  const int x0 = 10 - ((9 * 5 + 16) >> 5);
  EXPECT_EQ(two[0], x0);
  EXPECT_EQ(two[1], 5 + x0);
  // Six samples: the last odd sample copies its left neighbour's update.
  short six[6] = {0, 0, 0, 0, 64, 32};
  IWCoeff::backward_filter(six, 0, 6, 0, 1);
  EXPECT_EQ(six[5], 32 + six[4]);
}

TEST(IWCoeff, OutOfBoundsStartIsRefused) {
  short x[8] = {};
  try {
    IWCoeff::backward_filter(x, 2, 8, 1, 1);
    FAIL();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "(_IWCoeff::backward_filter) Out of bounds [b<=z<=e]");
  }
}

// The whole-row and whole-column passes give exactly the results of the
// one-dimensional filter applied to each row and column.
TEST(IWCoeff, TwoDimensionalPassesMatchTheOneDimensionalFilter) {
  std::mt19937 rng(11);
  for (int w : {1, 2, 3, 4, 5, 7, 8, 13, 33, 64})
    for (int h : {1, 2, 4, 6, 9, 32, 47})
      for (int s : {1, 2, 4, 8, 16}) {
        const int stride = w + 3;
        std::vector<short> data(static_cast<size_t>(stride) * h);
        for (short& v : data) v = static_cast<short>(static_cast<int>(rng() % 8001) - 4000);
        std::vector<short> rows = data, cols = data, ref = data;
        IWCoeff::lift_columns(cols.data(), w, h, stride, s);
        IWCoeff::lift_rows(rows.data(), w, h, stride, s);
        // Reference columns: gather, filter, scatter.
        std::vector<short> col(static_cast<size_t>(h));
        for (int x = 0; x < w; x += s) {
          for (int y = 0; y < h; y++) col[y] = ref[y * stride + x];
          IWCoeff::backward_filter(col.data(), 0, h, 0, s);
          for (int y = 0; y < h; y += s) ASSERT_EQ(cols[y * stride + x], col[y]) << w << "x" << h;
        }
        for (int y = 0; y < h; y += s) {
          std::vector<short> row(ref.begin() + y * stride, ref.begin() + y * stride + w);
          IWCoeff::backward_filter(row.data(), 0, w, 0, s);
          for (int x = 0; x < w; x += s) ASSERT_EQ(rows[y * stride + x], row[x]) << w << "x" << h;
        }
        // Samples off the lattice are never touched.
        for (int y = 0; y < h; y++)
          for (int x = 0; x < stride; x++)
            if (x >= w || x % s || y % s) {
              ASSERT_EQ(cols[y * stride + x], data[y * stride + x]);
              ASSERT_EQ(rows[y * stride + x], data[y * stride + x]);
            }
      }
}

// The full reconstruction (scales begin / 2 down to end, each on its own
// lattice) equals the column and row passes taken scale by scale in place,
// samples beyond the area untouched; values span the whole 16-bit range so
// that the truncations of every step show.
TEST(IWCoeff, BackwardEqualsThePassesScaleByScale) {
  std::mt19937 rng(5);
  const struct {
    int w, h, begin, end;
  } cases[] = {{64, 64, 32, 1}, {37, 21, 32, 1}, {100, 3, 16, 2},  {5, 70, 8, 1},
               {1, 1, 32, 1},   {33, 47, 32, 4}, {250, 130, 32, 1}};
  for (const auto& c : cases) {
    const int stride = c.w + 5;
    std::vector<short> data(static_cast<size_t>(stride) * (c.h + 1));
    for (short& v : data) v = static_cast<short>(static_cast<int>(rng() % 65536) - 32768);
    std::vector<short> expected = data, got = data;
    for (int s = c.begin / 2; s >= c.end; s /= 2) {
      IWCoeff::lift_columns(expected.data(), c.w, c.h, stride, s);
      IWCoeff::lift_rows(expected.data(), c.w, c.h, stride, s);
    }
    IWCoeff::backward(got.data(), c.w, c.h, stride, c.begin, c.end);
    EXPECT_EQ(got, expected) << c.w << "x" << c.h << " scales " << c.begin << ".." << c.end;
  }
}

} // namespace
