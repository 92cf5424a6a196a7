/*
 * Checks the coefficient map of the wavelet codec: the order of its coefficients, its buckets made
 * on demand, and its rendering to signed bytes at full or reduced size. The rendering tests fill a
 * map from a fixed seed, render it through the map and through a slow reference renderer, and
 * compare the two byte for byte. That reference reads the map's buckets directly and does its own
 * lifting, so it shares just the stored coefficients and the position table with the code under
 * test. The remaining tests pin exact values, spacings and error texts.
 */
#include "codec/IWMap.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

// Turns the outcome into a string, so success and refusal can both be checked with one comparison.
// Exceptions other than GException pass through to the test.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no error)";
}

// A map with random coefficients in every bucket, larger in the coarse ones
// as in real images.
void fill_random(IWMap& map, unsigned seed) {
  std::mt19937 rng(seed);
  for (int b = 0; b < map.get_block_count(); b++)
    for (int j = 0; j < 64; j++) {
      // Buckets 0 to 4 are made in every block, since the random draw is reached only for j above
      // 4. A skipped bucket stays null and must render as zeros.
      if (j > 4 && rng() % 3 == 0) continue; // some buckets stay missing
      short* bucket = map.make_bucket(b, j);
      // For j 0 the remainder lies in 0..16000. It is cast to int before the range is subtracted,
      // which gives -8000..8000 instead of an unsigned wrap.
      const int range = j == 0 ? 8000 : (j < 16 ? 2000 : 400);
      for (int i = 0; i < 16; i++)
        bucket[i] = static_cast<short>(static_cast<int>(rng() % (2 * range + 1)) - range);
    }
}

std::vector<signed char> render(const IWMap& map, int subsample, const GRect& rect, bool fast) {
  // The output is packed: the row spacing is the rectangle's width and the pixel spacing 1, so
  // results can be compared as whole vectors.
  std::vector<signed char> out(static_cast<size_t>(rect.width()) * rect.height());
  map.image(subsample, rect, out.data(), rect.width(), 1, fast);
  return out;
}

TEST(IWMap, CoefficientOrder) {
  const short* pos = IWMap::coefficient_positions();
  // (column, row): 0 -> (0,0), 1 -> (16,0), 2 -> (0,16), 3 -> (16,16).
  EXPECT_EQ(pos[0], 0);
  // An entry is row * 32 + column, so entry 1 is column 16 of row 0 and entry 2 is row 16 of
  // column 0.
  EXPECT_EQ(pos[1], 16);
  EXPECT_EQ(pos[2], 16 * 32);
  EXPECT_EQ(pos[3], 16 * 32 + 16);
  EXPECT_EQ(pos[4], 8);
  EXPECT_EQ(pos[1023], 31 * 32 + 31);
  std::vector<bool> seen(1024);
  // 1024 entries can mark all 1024 places only if none repeats, so the table is a permutation.
  for (int k = 0; k < 1024; k++) seen[pos[k]] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1024);
}

TEST(IWMap, ValuesConvertToClampedBytes) {
  // The byte is (coefficient + 32) >> 6, clamped to -128..127. So 31 gives 63 >> 6 = 0 and 32
  // gives 1, while 8160 gives 128 and -8225 gives -129, which are both clamped.
  struct Case {
    int coefficient, byte;
  } cases[] = {{0, 0},        {31, 0},        {32, 1},      {-33, -1},
               {8159, 127},   {8160, 127},    {32000, 127}, {-8224, -128},
               {-8225, -128}, {-32000, -128}, {-8160, -127}};
  for (const Case& c : cases) {
    // In a 1x1 image the lifting leaves the single coefficient as it is.
    IWMap map(1, 1);
    map.make_bucket(0, 0)[0] = static_cast<short>(c.coefficient);
    // 99 is none of the expected bytes, so a pixel that was never written fails the comparison.
    signed char out = 99;
    map.image(&out, 1, 1, false);
    EXPECT_EQ(out, c.byte) << c.coefficient;
  }
}

// A plain transcription of the reduced rendering (bounds-checked filter on
// gathered samples, a full 32x32 work block per block), as an oracle for the
// optimised one.
void naive_filter(short* p, int n, long step) {
  // Samples outside the row read as 0, which lets one formula serve the even samples at both ends.
  auto x = [&](int k) -> int { return (k < 0 || k >= n) ? 0 : p[k * step]; };
  auto set = [&](int k, int v) { p[k * step] = static_cast<short>(v); };
  // Even samples must all be done first, because the odd steps below read their new values. Each
  // even step reads odd neighbours only, so the order within this loop does not matter.
  for (int k = 0; k < n; k += 2)
    set(k, x(k) - ((9 * (x(k - 1) + x(k + 1)) - (x(k - 3) + x(k + 3)) + 16) >> 5));
  if (1 < n) set(1, 2 < n ? x(1) + ((x(0) + x(2) + 1) >> 1) : x(1) + x(0));
  int k = 3;
  for (; k + 3 < n; k += 2)
    set(k, x(k) + ((9 * (x(k - 1) + x(k + 1)) - (x(k - 3) + x(k + 3)) + 8) >> 4));
  // Here k is the first odd sample without a neighbour at k + 3. With n = 8 the loop handles 3,
  // then 5 takes the two-tap average and 7 adds sample 6. With n = 4 neither line applies and
  // sample 3 stays as it is.
  if (k + 1 < n) set(k, x(k) + ((x(k - 1) + x(k + 1) + 1) >> 1));
  if (k + 2 < n) set(k + 2, x(k + 2) + x(k + 1));
}

std::vector<signed char> naive_render(const IWMap& map, int sub, const GRect& rect, bool fast) {
  // The number of lifting levels: 0 for sub 32, 3 for sub 4, 5 for sub 1. The loop ends only if
  // sub is a power of two from 1 to 32.
  int levels = 0;
  while ((32 >> levels) != sub) levels++;
  // The side of a 32x32 block in the reduced image, for example 8 at sub 4.
  const int box = 32 / sub;
  const GRect full(0, 0, (map.get_width() + sub - 1) / sub, (map.get_height() + sub - 1) / sub);
  GRect needed[6], recompute[6];
  needed[levels] = recompute[levels] = rect;
  // Works back from the finest level to the coarsest. The filter reads up to three samples to each
  // side, so the area grows by 3 * r, then shrinks to multiples of the doubled r, the samples the
  // coarser level supplies. A left edge of 10 needs 7 at step 1, which rounds up to 8, and the
  // next level needs 8 - 6 = 2.
  for (int i = levels - 1, r = 1; i >= 0; i--) {
    GRect t = recompute[i + 1];
    t.inflate(3 * r, 3 * r);
    needed[i].intersect(t, full);
    r *= 2;
    recompute[i] = needed[i];
    recompute[i].xmin = (recompute[i].xmin + r - 1) / r * r;
    recompute[i].ymin = (recompute[i].ymin + r - 1) / r * r;
    recompute[i].xmax = recompute[i].xmax / r * r;
    recompute[i].ymax = recompute[i].ymax / r * r;
  }
  GRect work;
  // The work area is rounded outwards to whole blocks: with box 32, columns 40 to 70 become 32 to
  // 96.
  work.xmin = needed[0].xmin / box * box;
  work.ymin = needed[0].ymin / box * box;
  work.xmax = ((needed[0].xmax - 1) / box + 1) * box;
  work.ymax = ((needed[0].ymax - 1) / box + 1) * box;
  const int ww = work.width();
  std::vector<short> buf(static_cast<size_t>(ww) * work.height(), 0);
  const short* zz = IWMap::coefficient_positions();
  const int per_row = (map.get_width() + 31) / 32;
  for (int by = work.ymin / box; by < work.ymax / box; by++)
    for (int bx = work.xmin / box; bx < work.xmax / box; bx++) {
      const int X = bx * box, Y = by * box;
      int load = levels;
      const GRect& n2 = needed[2];
      if (levels > 2 && (X + 31 < n2.xmin || X > n2.xmax || Y + 31 < n2.ymin || Y > n2.ymax))
        load = 2;
      short block[1024] = {};
      // Buckets of 16 that cover the 4^load leading coefficients: 1 for load 0 to 2, 4 for load 3
      // and 64 for load 5. Null buckets leave the zeros of block in place.
      for (int j = 0; j < ((1 << (2 * load)) + 15) >> 4; j++)
        if (const short* b = map.get_blocks()[by * per_row + bx].bucket(j))
          for (int i = 0; i < 16; i++) block[zz[16 * j + i]] = b[i];
      // The lattice spacing in the 32x32 block and in the buffer. With levels 3 and load 2 every
      // 8th coefficient goes to every 2nd buffer sample, and the samples between stay 0.
      const int from = 32 >> load, to = 1 << (levels - load);
      for (int ky = 0; ky < (1 << load); ky++)
        for (int kx = 0; kx < (1 << load); kx++)
          buf[(Y - work.ymin + ky * to) * ww + X - work.xmin + kx * to] =
              block[ky * from * 32 + kx * from];
    }
  // Lifting runs from coarse to fine, since each level reads the samples finished by the one
  // before. The corner is rounded down to a multiple of r so that even filter positions fall on
  // the coarser lattice.
  for (int i = 0, r = box; i < levels; i++, r /= 2) {
    GRect c = needed[i];
    c.xmin = c.xmin / r * r;
    c.ymin = c.ymin / r * r;
    c.translate(-work.xmin, -work.ymin);
    short* p = &buf[c.ymin * ww + c.xmin];
    // Level index 4 exists only at sub 1, where r is 2, so the fast flag changes nothing at the
    // smaller sizes.
    if (fast && i >= 4) {
      for (int y = 0; y < c.height(); y += 2)
        for (int x = 0; x < c.width(); x += 2) {
          const short v = p[y * ww + x];
          p[y * ww + x + 1] = p[(y + 1) * ww + x] = p[(y + 1) * ww + x + 1] = v;
        }
      break;
    }
    const int s = r / 2;
    // Columns go before rows. The shifts round at each step, so the other order could give
    // different bytes.
    for (int x = 0; x < c.width(); x += s) naive_filter(p + x, (c.height() + s - 1) / s, s * ww);
    for (int y = 0; y < c.height(); y += s) naive_filter(p + y * ww, (c.width() + s - 1) / s, s);
  }
  std::vector<signed char> out;
  for (int y = rect.ymin; y < rect.ymax; y++)
    for (int x = rect.xmin; x < rect.xmax; x++)
      out.push_back(static_cast<signed char>(
          std::clamp((buf[(y - work.ymin) * ww + x - work.xmin] + 32) >> 6, -128, 127)));
  return out;
}

TEST(IWMap, RectanglesFollowTheLevelByLevelAreas) {
  IWMap map(100, 70);
  fill_random(map, 5);
  std::mt19937 rng(9);
  for (int subsample : {1, 2, 4, 8, 16, 32})
    for (bool fast : {false, true}) {
      const int rw = (100 + subsample - 1) / subsample, rh = (70 + subsample - 1) / subsample;
      const GRect all(0, 0, rw, rh);
      EXPECT_EQ(render(map, subsample, all, fast), naive_render(map, subsample, all, fast));
      // The call without a rectangle renders at full size, so it can be compared only here.
      if (subsample == 1) {
        std::vector<signed char> direct(100 * 70);
        map.image(direct.data(), 100, 1, fast);
        EXPECT_EQ(direct, render(map, subsample, all, fast));
      }
      // A rectangle is reconstructed from a margin around it at each level,
      // so near its edges it may differ slightly from the whole image.
      for (int trial = 0; trial < 20; trial++) {
        // The corner lies inside the image and the size is at least 1 and at most what remains, so
        // no trial is empty or out of bounds.
        const int x0 = static_cast<int>(rng() % rw), y0 = static_cast<int>(rng() % rh);
        const GRect rect(x0, y0, 1 + static_cast<int>(rng() % (rw - x0)),
                         1 + static_cast<int>(rng() % (rh - y0)));
        ASSERT_EQ(render(map, subsample, rect, fast), naive_render(map, subsample, rect, fast))
            << "subsample " << subsample << (fast ? " fast" : "") << " rect " << rect.xmin << ","
            << rect.ymin << "," << rect.xmax << "," << rect.ymax;
      }
    }
}

TEST(IWMap, FastModeReplicatesTheFinestLevel) {
  IWMap map(64, 48);
  fill_random(map, 3);
  std::vector<signed char> out(64 * 48);
  map.image(out.data(), 64, 1, true);
  for (int y = 0; y < 48; y += 2)
    for (int x = 0; x < 64; x += 2) {
      const signed char v = out[y * 64 + x];
      ASSERT_EQ(out[y * 64 + x + 1], v);
      ASSERT_EQ(out[(y + 1) * 64 + x], v);
      ASSERT_EQ(out[(y + 1) * 64 + x + 1], v);
    }
  std::vector<signed char> slow(64 * 48);
  map.image(slow.data(), 64, 1, false);
  // Guards against a fast flag without effect, which would make both buffers equal.
  EXPECT_NE(slow, out);
}

TEST(IWMap, PixelAndRowSpacing) {
  IWMap map(40, 20);
  fill_random(map, 8);
  // Rows are 150 bytes apart but 40 pixels span just 120. The 0x55 filling reveals writes between
  // the pixels.
  std::vector<signed char> packed(40 * 20), spaced(3 * 50 * 20, 0x55);
  map.image(packed.data(), 40, 1, false);
  map.image(spaced.data(), 150, 3, false);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) {
      ASSERT_EQ(spaced[y * 150 + 3 * x], packed[y * 40 + x]);
      ASSERT_EQ(spaced[y * 150 + 3 * x + 1], 0x55);
    }
}

TEST(IWMap, RefusesBadArguments) {
  IWMap map(100, 60);
  signed char buf[8 * 8];
  EXPECT_EQ(message_of([&] { map.image(3, GRect(0, 0, 2, 2), buf, 2, 1, false); }),
            "(IWMap::image) Unsupported subsampling factor");
  EXPECT_EQ(message_of([&] { map.image(1, GRect(0, 0, 0, 0), buf, 2, 1, false); }),
            "(IWMap::image) Rectangle is empty");
  // At subsample 32 the image is 4 x 2.
  EXPECT_EQ(message_of([&] { map.image(32, GRect(0, 0, 4, 2), buf, 4, 1, false); }), "(no error)");
  // GRect takes x, y, width and height. The first is 5 wide in an image of 4, the second starts
  // left of it, and the third covers rows 1 and 2 of an image with rows 0 and 1.
  for (const GRect& r : {GRect(0, 0, 5, 2), GRect(-1, 0, 2, 2), GRect(0, 1, 4, 2)})
    EXPECT_EQ(message_of([&] { map.image(32, r, buf, 8, 1, false); }),
              "(IWMap::image) Rectangle is out of bounds");
}

TEST(IWMap, BucketsAreMadeOnDemand) {
  IWMap map(65, 33); // 3 x 2 blocks
  EXPECT_EQ(map.get_block_count(), 6);
  EXPECT_EQ(map.get_blocks()[5].bucket(40), nullptr);
  short* b = map.make_bucket(5, 40);
  EXPECT_EQ(map.make_bucket(5, 40), b);
  EXPECT_EQ(map.get_blocks()[5].bucket(40), b);
  EXPECT_EQ(map.get_blocks()[5].bucket(41), nullptr);
  for (int i = 0; i < 16; i++) EXPECT_EQ(b[i], 0);
  // Many buckets spread over several pool chunks stay distinct and zeroed.
  for (int blk = 0; blk < 6; blk++)
    for (int j = 0; j < 64; j++) {
      short* p = map.make_bucket(blk, j);
      for (int i = 0; i < 16; i++) ASSERT_EQ(p[i], 0);
      // The mark blk * 64 + j is unique, so two buckets sharing memory would fail either the zero
      // check above or the reading back below.
      p[15] = static_cast<short>(blk * 64 + j);
    }
  for (int blk = 0; blk < 6; blk++)
    for (int j = 0; j < 64; j++) ASSERT_EQ(map.get_blocks()[blk].bucket(j)[15], blk * 64 + j);
  // Bucket 40 of block 5 was made earlier and counts once, so the total is 384.
  EXPECT_EQ(map.get_bucket_count(), 6 * 64);
}

} // namespace
