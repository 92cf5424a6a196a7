#include "model/PrintPlacement.h"

#include <gtest/gtest.h>

using print::Device;

namespace {
// A printable area of `w_in` x `h_in` inches at `dpi`.
Device paper(double w_in, double h_in, int dpi) {
  return {static_cast<long long>(w_in * dpi), static_cast<long long>(h_in * dpi), dpi, dpi};
}

// The resolution found by plain steps of 10, for comparison.
int stepped(long long w, long long h, int dpi, const Device& d) {
  const long long aw = print::area_width_units(d), ah = print::area_height_units(d);
  long long r = dpi > 0 ? dpi : 300;
  while (!(w < r * aw / 1440 && h < r * ah / 1440)) r += 10;
  return static_cast<int>(r);
}
} // namespace

TEST(PrintPlacement, ReduceToFitResolution) {
  struct Case {
    const char* name;
    long long w, h;
    int page_dpi;
    Device device;
    bool reduce;
    int expected;
  };
  const Case cases[] = {
      // 300, then 310, are too small for the width.
      {"letter page on 8 x 10.5 in", 2550, 3300, 300, paper(8, 10.5, 600), true, 320},
      {"the same without reduce to fit", 2550, 3300, 300, paper(8, 10.5, 600), false, 300},
      {"a page that fits keeps its resolution", 1200, 1500, 300, paper(8, 10.5, 600), true, 300},
      {"reduce to fit never enlarges", 100, 100, 600, paper(8, 10.5, 600), true, 600},
      {"no resolution of its own is 300", 1200, 1500, 0, paper(8, 10.5, 600), false, 300},
      {"the height decides", 2000, 4000, 300, paper(8, 10.5, 300), true, 390},
      // Strictly smaller: a page exactly as wide as the area does not fit.
      {"exactly the width", 2400, 3000, 300, paper(8, 10.5, 300), true, 310},
      {"device resolution plays no part", 2550, 3300, 300, paper(8, 10.5, 1200), true, 320},
      {"different resolutions across and down", 2550, 3300, 300, Device{4800, 3150, 600, 300}, true,
       320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(print::print_resolution(c.w, c.h, c.page_dpi, c.device, c.reduce), c.expected);
  }
}

// A huge page on a tiny area ends, with the answer plain steps would give.
TEST(PrintPlacement, HugePageOnTinyAreaIsQuickAndExact) {
  const Device tiny{3, 2, 72, 72};
  for (long long w : {65535LL, 40000LL, 7LL}) {
    SCOPED_TRACE(w);
    const int r = print::print_resolution(w, 100, 300, tiny, true);
    EXPECT_EQ(r, stepped(w, 100, 300, tiny));
  }
}

TEST(PrintPlacement, DevicesThatCannotPrint) {
  const Device none[] = {
      {0, 100, 300, 300}, {100, 0, 300, 300}, {100, 100, 0, 300}, {100, 100, 300, 0}};
  for (const Device& d : none) {
    EXPECT_FALSE(d.usable());
    // No endless loop: the page's own resolution stays.
    EXPECT_EQ(print::print_resolution(2550, 3300, 300, d, true), 300);
  }
}

TEST(PrintPlacement, PageIsCentredAndBandsMeet) {
  const Device d = paper(8, 10.5, 600);
  const print::Placement p = print::place_page(2550, 3300, 320, d);
  // 2550 / 320 in = 11475 units of 11520: 22 units to the left, 9 dots.
  EXPECT_EQ(p.left, 9);
  EXPECT_EQ(p.column(0), 9);
  EXPECT_EQ(p.column(2550), 9 + 4781); // 2550 * 600 / 320 = 4781.25
  // Top row first: page row h (the top edge) is the placement's top.
  EXPECT_EQ(p.row(3300), p.top);
  EXPECT_EQ(p.row(0), p.top + 6188); // 3300 * 600 / 320 = 6187.5, rounded up
  // Bands of any height share their edges exactly.
  const long long rows = print::band_rows(2550, false);
  EXPECT_EQ(rows, 98);
  long long covered = 0;
  for (long long y1 = 3300; y1 > 0; y1 -= rows) {
    const long long y0 = std::max(0LL, y1 - rows);
    EXPECT_EQ(p.row(y1), p.top + covered);
    covered += p.row(y0) - p.row(y1);
  }
  EXPECT_EQ(covered, 6188);
}

TEST(PrintPlacement, HalvedBandsHaveEvenHeights) {
  for (long long w : {1LL, 2550LL, 250000LL, 300000LL}) {
    SCOPED_TRACE(w);
    const long long rows = print::band_rows(w, true);
    EXPECT_EQ(rows % 2, 0);
    EXPECT_GE(rows, 2);
    EXPECT_GE(print::band_rows(w, false), 1);
  }
}
