#include "codec/IWColorRow.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using iw_color_row::Order;
using iw_color_row::Samples;

// The processor's fast path must give the bytes of the portable code for
// every sample value (the clamps at both ends included), both channel
// orders, gray and colour rows, full and half chrominance, and row lengths
// that leave a tail after the 16-pixel steps.
TEST(IWColorRow, FastPathMatchesPortableCode) {
  std::mt19937 random(7);
  // Mostly the whole 16-bit range, with runs near the clamp thresholds.
  auto sample = [&]() -> short {
    const int pick = static_cast<int>(random() % 4);
    if (pick == 0) return static_cast<short>(static_cast<int>(random() % 65536) - 32768);
    const int edges[] = {8160, -8224, 0};
    return static_cast<short>(edges[pick - 1] + static_cast<int>(random() % 129) - 64);
  };
  for (int n : {1, 15, 16, 17, 31, 48, 100}) {
    std::vector<short> luma(n), cb(n), cr(n);
    for (int x = 0; x < n; x++) {
      luma[x] = sample();
      cb[x] = sample();
      cr[x] = sample();
    }
    for (bool gray : {true, false})
      for (bool half : {false, true})
        for (Order order : {Order::rgb, Order::bgr}) {
          Samples row;
          row.luma = luma.data();
          if (!gray) {
            row.cb = cb.data();
            row.cr = cr.data();
            row.half_chroma = half;
          }
          std::vector<unsigned char> fast(3 * n), portable(3 * n);
          iw_color_row::convert(row, n, fast.data(), order);
          iw_color_row::convert_portable(row, n, portable.data(), order);
          EXPECT_EQ(fast, portable)
              << "n " << n << (gray ? " gray" : " colour") << (half ? " half" : "")
              << (order == Order::rgb ? " rgb" : " bgr");
        }
  }
}

// A few pixels worked out by hand: mid gray, the extremes, and the order of
// the channels.
TEST(IWColorRow, KnownPixels) {
  const struct {
    short y, cb, cr;
    unsigned char rgb[3];
  } cases[] = {
      {0, 0, 0, {128, 128, 128}},       {32767, 0, 0, {255, 255, 255}},
      {-32768, 0, 0, {0, 0, 0}},        {0, 0, 64 * 40, {188, 98, 128}}, // red: r 40, t2 60
      {0, 64 * 40, 0, {128, 118, 198}},                                  // blue: b 40, t1 10
  };
  for (const auto& c : cases) {
    std::vector<short> luma(20, c.y), cb(20, c.cb), cr(20, c.cr);
    Samples row{luma.data(), cb.data(), cr.data(), false};
    std::vector<unsigned char> out(60), bgr(60);
    iw_color_row::convert(row, 20, out.data(), Order::rgb);
    iw_color_row::convert(row, 20, bgr.data(), Order::bgr);
    for (int x : {0, 19}) {
      EXPECT_EQ(out[3 * x], c.rgb[0]);
      EXPECT_EQ(out[3 * x + 1], c.rgb[1]);
      EXPECT_EQ(out[3 * x + 2], c.rgb[2]);
      EXPECT_EQ(bgr[3 * x], c.rgb[2]);
      EXPECT_EQ(bgr[3 * x + 2], c.rgb[0]);
    }
  }
}

} // namespace
