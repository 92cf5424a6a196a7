#include "codec/JB2PixelContexts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Each coded pixel as its context and value, 2 * context + pixel.
struct Recorder {
  std::vector<unsigned>& coded;
  unsigned operator()(unsigned context, const unsigned char* row, int x) {
    coded.push_back(2 * context + row[x]);
    return row[x];
  }
};

// The same, told of white stretches at once: white pixels in context 0.
struct StretchRecorder : Recorder {
  int& stretched;
  void white_run(int count) {
    coded.insert(coded.end(), static_cast<size_t>(count), 0u);
    stretched += count;
  }
};

} // namespace

// Walking with white stretches handed over at once codes the same pixels in
// the same contexts and order as the pixel-by-pixel walk, on pages of
// several densities and widths (words of eight pixels, tails, last columns).
TEST(JB2PixelContexts, WhiteStretchesCodeLikeSinglePixels) {
  std::mt19937 rng(7);
  for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 40, 131}) {
    for (int per_mille : {0, 5, 50, 400}) {
      GBitmap bits(23, width, 3);
      for (int r = 0; r < bits.rows(); ++r)
        for (int c = 0; c < width; ++c)
          bits[r][c] = static_cast<int>(rng() % 1000) < per_mille ? 1 : 0;
      std::vector<unsigned> plain, batched;
      int stretched = 0;
      JB2PixelContexts::walk_direct(bits, Recorder{plain});
      JB2PixelContexts::walk_direct(bits, StretchRecorder{{batched}, stretched});
      ASSERT_EQ(plain, batched) << width << " columns, " << per_mille << " per mille ink";
      if (per_mille == 0 && width > 1) {
        EXPECT_EQ(stretched, width * bits.rows());
      }
      if (per_mille == 400) {
        EXPECT_LT(stretched, width * bits.rows() / 2);
      }
    }
  }
}
