// The forward lifting transform against the decoder's inverse: with every
// coefficient kept, the inverse gives back the input exactly.

#include "codec/IWCoeff.h"
#include "iw44/IWForwardTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<short> random_plane(int w, int h, int rowsize, uint32_t seed) {
  std::vector<short> p(static_cast<size_t>(rowsize) * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      seed = seed * 1664525u + 1013904223u;
      p[static_cast<size_t>(y) * rowsize + x] = static_cast<short>(((seed >> 16) % 16384) - 8192);
    }
  return p;
}

TEST(IW44EncoderTransform, OneDimensionalLiftIsUndoneByTheDecoder) {
  // 4 samples: the last odd sample gets no update on either side.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 32}) {
    for (int step : {1, 3}) {
      std::vector<short> p = random_plane(n * step, 1, n * step, 7u + n);
      const std::vector<short> input = p;
      IWForwardTransform::forward_filter(p.data(), n, step);
      IWCoeff::backward_filter(p.data(), 0, n * step, 0, step);
      EXPECT_EQ(p, input) << "n=" << n << " step=" << step;
    }
  }
}

TEST(IW44EncoderTransform, TwoDimensionalLiftIsUndoneByTheDecoder) {
  struct Case {
    int w, h;
  };
  // 60 x 56 and 64 x 4 have exactly 4 samples per row or column at some scale.
  const Case cases[] = {{1, 1},   {2, 1},   {1, 5},  {5, 3},  {4, 4},
                        {33, 65}, {60, 56}, {64, 4}, {97, 40}};
  for (const Case& c : cases) {
    const int rowsize = (c.w + 31) & ~31;
    std::vector<short> p = random_plane(c.w, c.h, rowsize, 99u + c.w);
    const std::vector<short> input = p;
    IWForwardTransform::forward(p.data(), c.w, c.h, rowsize, 1, 32);
    if (c.w * c.h > 4) {
      EXPECT_NE(p, input);
    }
    IWCoeff::backward(p.data(), c.w, c.h, rowsize, 32, 1);
    EXPECT_EQ(p, input) << c.w << "x" << c.h;
  }
}

TEST(IW44EncoderTransform, FlatPlaneHasOnlyCoarseCoefficients) {
  // A constant picture needs only the first coefficient of each block (and
  // neighbours of the right and bottom edges).
  const int w = 64, h = 64;
  std::vector<int> plane(static_cast<size_t>(w) * h, 64 * 50);
  const std::vector<short> coeffs = IWForwardTransform::block_coefficients(plane, w, h, false);
  ASSERT_EQ(coeffs.size(), 4u * 1024);
  int nonzero_fine = 0;
  for (int b = 0; b < 4; b++)
    for (int k = 16; k < 1024; k++) nonzero_fine += coeffs[static_cast<size_t>(b) * 1024 + k] != 0;
  EXPECT_EQ(nonzero_fine, 0);
  EXPECT_NE(coeffs[0], 0);
}

} // namespace
