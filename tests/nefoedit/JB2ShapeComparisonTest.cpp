#include "jb2/InkProfile.h"
#include "jb2/ShapeMatcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// The comparison's count, pixel by pixel: pixels that differ over the
// candidate's box grown by one pixel, the candidate's (r, c) over the
// reference's (r + dy, c + dx), white outside either bitmap.
int brute_differences(const GBitmap& ref, const GBitmap& cand, int dx, int dy) {
  auto at = [](const GBitmap& b, int r, int c) {
    return r >= 0 && r < b.rows() && c >= 0 && c < b.columns() && b[r][c] != 0;
  };
  int n = 0;
  for (int r = -1; r <= cand.rows(); ++r)
    for (int c = -1; c <= cand.columns(); ++c) n += at(ref, r + dy, c + dx) != at(cand, r, c);
  return n;
}

// A blob-like random shape: ink more likely near the middle, some pixels
// holding values other than 1 (any non-zero pixel is ink).
GP<GBitmap> random_shape(std::mt19937& rng, int w, int h) {
  GP<GBitmap> b = new GBitmap(h, w);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const bool inner = r > 0 && r < h - 1 && c > 0 && c < w - 1;
      if (rng() % 100 < (inner ? 70u : 35u)) (*b)[r][c] = rng() % 5 ? 1 : 3;
    }
  return b;
}

} // namespace

// The fast count agrees with the pixel-by-pixel count at the centred shift
// and, searching, at the best of the nine shifts around it; giving up
// reports one more than the limit; the ink profiles never promise more
// differences than there are. Shapes of 1 to 40 pixels a side, wider or
// narrower than each other by up to three pixels, rows of more than eight
// pixels and their tails.
TEST(JB2ShapeComparison, CountsAndBoundsAgreeWithPixelByPixel) {
  std::mt19937 rng(17);
  for (int round = 0; round < 600; ++round) {
    const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
    const int rw = std::max(1, w + static_cast<int>(rng() % 7) - 3);
    const int rh = std::max(1, h + static_cast<int>(rng() % 7) - 3);
    GP<GBitmap> ref = random_shape(rng, rw, rh), cand = random_shape(rng, w, h);
    if (round % 3 == 0) {
      // Near copies: the reference with a few pixels changed.
      cand = new GBitmap(*ref);
      for (int i = 0; i < 3; ++i)
        (*cand)[static_cast<int>(rng() % rh)][static_cast<int>(rng() % rw)] ^= 1;
    }
    const int cx = ShapeMatcher::centre_shift(cand->columns(), rw);
    const int cy = ShapeMatcher::centre_shift(cand->rows(), rh);
    const int centred = brute_differences(*ref, *cand, cx, cy);
    ASSERT_EQ(ShapeMatcher::compare(*ref, *cand, false, INT_MAX).mismatches, centred)
        << "round " << round;
    if (centred > 0) {
      EXPECT_EQ(ShapeMatcher::compare(*ref, *cand, false, centred - 1).mismatches, centred);
    }

    int best = INT_MAX;
    for (int sy = -1; sy <= 1; ++sy)
      for (int sx = -1; sx <= 1; ++sx)
        best = std::min(best, brute_differences(*ref, *cand, cx + sx, cy + sy));
    const ShapeComparison searched = ShapeMatcher::compare(*ref, *cand, true, INT_MAX);
    ASSERT_EQ(searched.mismatches, best) << "round " << round;
    EXPECT_EQ(brute_differences(*ref, *cand, searched.dx, searched.dy), best);

    const InkProfile rp(*ref), cp(*cand);
    for (int sy = -2; sy <= 2; ++sy)
      for (int sx = -2; sx <= 2; ++sx)
        ASSERT_LE(fewest_differences(rp, cp, cx + sx, cy + sy),
                  brute_differences(*ref, *cand, cx + sx, cy + sy))
            << "round " << round << " shift " << sx << "," << sy;
  }
}
