// Pages coded without shapes: noise and patterns decode exactly whether the
// page goes as one bitmap or in periodic strips, and the page encoder keeps
// whichever form is smaller.
#include "JB2EncoderTestUtil.h"

#include "jb2/GenericCoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace jb2test;

namespace {

// Rows of random ink with the given density; from row `periodic_from` up,
// each pixel repeats the one `period` columns to its left except for a few
// flips. Rows below `blank_below` stay white.
GP<GBitmap> pattern_page(int w, int h, double density, int period, int periodic_from,
                         int blank_below = 0) {
  std::mt19937 random(7);
  std::bernoulli_distribution ink(density), flip(0.02);
  GP<GBitmap> page = new GBitmap(h, w);
  for (int r = blank_below; r < h; ++r)
    for (int c = 0; c < w; ++c)
      (*page)[r][c] =
          r >= periodic_from && c >= period ? (*page)[r][c - period] ^ flip(random) : ink(random);
  return page;
}

size_t plain_size(const GBitmap& page) {
  BufferStream out;
  GenericCoding::encode(page, out, true, "", false);
  return out.data.size();
}

} // namespace

TEST(JB2GenericCoding, BandsAndStripsDecodeExactly) {
  struct Case {
    const char* name;
    GP<GBitmap> page;
    bool periodic; // some band has a period
  } cases[] = {
      {"noise", pattern_page(300, 200, 0.3, 7, 1 << 20), false},
      {"period 7", pattern_page(300, 200, 0.3, 7, 0), true},
      // Periodic bands above and below plain ones, a last strip narrower
      // than the period, and strips whose ink does not fill their box.
      {"mixed bands", pattern_page(1003, 1300, 0.25, 9, 600, 40), true},
      {"sparse period 5", pattern_page(403, 600, 0.04, 5, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GenericCoding::has_periodic_band(*c.page), c.periodic);
    for (bool periodic : {false, true}) {
      BufferStream out;
      GenericCoding::encode(*c.page, out, true, "generic", periodic);
      EXPECT_EQ(differences(*c.page, *decode(out.data)), 0) << "periodic " << periodic;
    }
  }
}

TEST(JB2GenericCoding, PageEncoderKeepsTheSmallerForm) {
  GP<GBitmap> noise = pattern_page(400, 300, 0.3, 7, 1 << 20);
  GP<GBitmap> pattern = pattern_page(400, 300, 0.3, 7, 0);
  for (JB2Encoder::Mode mode : {JB2Encoder::LOSSLESS, JB2Encoder::LOSSY}) {
    // Noise has thousands of tiny shapes: one bitmap is cheaper. Lossy
    // modes may smooth the edges of the larger shapes they find, nothing
    // else.
    std::vector<unsigned char> bytes = encode(*noise, mode);
    EXPECT_LE(bytes.size(), plain_size(*noise));
    GP<GBitmap> back = decode(bytes);
    if (mode == JB2Encoder::LOSSLESS) {
      EXPECT_EQ(differences(*noise, *back), 0);
    }
    EXPECT_EQ(changes_off_edges(*noise, *back), 0);
    // A pattern whose period the direct template cannot see goes in strips,
    // far below the plain bitmap.
    bytes = encode(*pattern, mode);
    EXPECT_LT(bytes.size(), plain_size(*pattern) * 7 / 10);
    back = decode(bytes);
    if (mode == JB2Encoder::LOSSLESS) {
      EXPECT_EQ(differences(*pattern, *back), 0);
    }
    EXPECT_EQ(changes_off_edges(*pattern, *back), 0);
  }
}
