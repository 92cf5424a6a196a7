// Bevels and plain borders made of the page's own pixels: strip layout,
// corner triangles, shading limits, clipping to the page.
#include "BorderStrips.h"
#include "MapArea.h"
#include "ScreenFixture.h"

#include <gtest/gtest.h>

namespace {
int channel(uint32_t rgb) {
  return static_cast<int>(rgb & 0xff);
}
} // namespace

TEST(BevelStrips, LayoutOfEachStyle) {
  const ScreenRect box{10, 20, 110, 60}; // 100 x 40
  struct Case {
    int style;
    std::vector<BorderStrip> strips;
  };
  using C = StripCorner;
  const Case cases[] = {
      {MapArea::SHADOW_IN,
       {{{10, 20, 110, 23}, -30, C::Top},
        {{10, 20, 13, 60}, -30, C::Left},
        {{10, 57, 110, 60}, 30, C::Bottom},
        {{107, 20, 110, 60}, 30, C::Right}}},
      {MapArea::SHADOW_OUT,
       {{{10, 20, 110, 23}, 30, C::Top},
        {{10, 20, 13, 60}, 30, C::Left},
        {{10, 57, 110, 60}, -30, C::Bottom},
        {{107, 20, 110, 60}, -30, C::Right}}},
      {MapArea::SHADOW_ETCHED_IN,
       {{{10, 20, 110, 21}, -30, C::Top},
        {{13, 23, 107, 24}, 30, C::Top},
        {{10, 20, 11, 60}, -30, C::Left},
        {{13, 23, 14, 57}, 30, C::Left},
        {{10, 59, 110, 60}, 30, C::Bottom},
        {{13, 56, 107, 57}, -30, C::Bottom},
        {{109, 20, 110, 60}, 30, C::Right},
        {{106, 23, 107, 57}, -30, C::Right}}},
      {MapArea::BORDER, {}},
      {MapArea::XOR, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bevel_strips(c.style, box, 3), c.strips) << c.style;
  // SHADOW_ETCHED_OUT mirrors the shades of SHADOW_ETCHED_IN.
  const auto in = bevel_strips(MapArea::SHADOW_ETCHED_IN, box, 3);
  const auto out = bevel_strips(MapArea::SHADOW_ETCHED_OUT, box, 3);
  ASSERT_EQ(in.size(), out.size());
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(in[i].shade, -out[i].shade);
}

TEST(BevelStrips, WideBorderOnLowBoxMeetsInTheMiddle) {
  // Width 30 on a box 40 high: the bands are 20 high and meet; the etched
  // inner top line stays inside the box.
  const ScreenRect box{0, 0, 100, 40};
  const auto bevel = bevel_strips(MapArea::SHADOW_IN, box, 30);
  EXPECT_EQ(bevel[0].rect, (ScreenRect{0, 0, 100, 20}));
  EXPECT_EQ(bevel[2].rect, (ScreenRect{0, 20, 100, 40}));
  const auto etched = bevel_strips(MapArea::SHADOW_ETCHED_IN, {0, 0, 100, 20}, 32);
  EXPECT_EQ(etched[1].rect, (ScreenRect{32, 10, 68, 11}));
}

TEST(BevelStrips, CornerTriangles) {
  // Kind, then the pixels of a 3 x 3 strip inside its triangle (row i from
  // the bottom, column j).
  struct Case {
    StripCorner corner;
    std::vector<std::pair<int, int>> inside;
  };
  const Case cases[] = {
      {StripCorner::Top, {{0, 1}, {0, 2}, {1, 2}}},
      {StripCorner::Right, {{1, 0}, {2, 0}, {2, 1}}},
      {StripCorner::Left, {{0, 1}, {0, 2}, {1, 2}}},
      {StripCorner::Bottom, {{1, 0}, {2, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (in_corner_triangle(c.corner, i, j, 3, 3)) got.push_back({i, j});
    EXPECT_EQ(got, c.inside) << static_cast<int>(c.corner);
  }
  // A top strip of 10 x 3: its corner triangle is at the right end.
  EXPECT_TRUE(in_corner_triangle(StripCorner::Top, 0, 9, 10, 3));
  EXPECT_FALSE(in_corner_triangle(StripCorner::Top, 2, 9, 10, 3));
  EXPECT_FALSE(in_corner_triangle(StripCorner::Top, 0, 7, 10, 3));
}

TEST(BevelStrips, ShadowInTopRightCorner) {
  // A 100 x 40 SHADOW_IN rectangle, width 3, on a grey page: in the top-right
  // 3 x 3 corner the diagonal from the outer corner and right of it are
  // lightened (right strip), the three above-left of it darkened.
  TestScreen s(grey128);
  const ScreenRect box{50, 60, 150, 100};
  for (const BorderStrip& strip : bevel_strips(MapArea::SHADOW_IN, box, 3))
    render_strip(*s.surface, strip);
  const int X1 = box.right, Y0 = box.top;
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) {
      const int x = X1 - 3 + dx, y = Y0 + dy;
      const bool light = dx >= 2 - dy; // on or right of the diagonal (X1-1,Y0)..(X1-3,Y0+2)
      EXPECT_EQ(channel(s.at(x, y)), light ? 158 : 98) << dx << "," << dy;
    }
  EXPECT_EQ(channel(s.at(80, 60)), 98);  // top band
  EXPECT_EQ(channel(s.at(50, 80)), 98);  // left band
  EXPECT_EQ(channel(s.at(80, 99)), 158); // bottom band
  EXPECT_EQ(channel(s.at(149, 80)), 158);
  EXPECT_EQ(channel(s.at(80, 80)), 128); // inside untouched
  EXPECT_EQ(channel(s.at(80, 63)), 128);
}

TEST(BevelStrips, ShadingStopsAtTheChannelLimits) {
  struct Case {
    uint32_t page;
    int shade;
    uint32_t expected;
  };
  const Case cases[] = {{0xfafafa, 30, 0xffffff},
                        {0x0a0a0a, -30, 0x000000},
                        {0xfa0a80, 30, 0xff289e},
                        {0xfa0a80, -30, 0xdc0062}};
  for (const Case& c : cases) {
    TestScreen s([&](int, int) { return c.page; });
    render_strip(*s.surface, {{60, 60, 70, 61}, c.shade, StripCorner::Left});
    EXPECT_EQ(s.at(60, 60), c.expected) << std::hex << c.page << " " << std::dec << c.shade;
  }
}

TEST(BevelStrips, StripPartlyOutsideThePageIsPaintedOnlyOverThePage) {
  TestScreen s(grey128);
  // A left strip of 4 x 10 whose top half lies above the page (y < 50):
  // the triangle still refers to the whole strip.
  const BorderStrip strip{{60, 45, 64, 55}, 30, StripCorner::Left};
  render_strip(*s.surface, strip);
  for (int y = 40; y < 60; ++y)
    for (int x = 55; x < 70; ++x) {
      const bool on_strip = x >= 60 && x < 64 && y >= 50 && y < 55;
      if (!on_strip) {
        EXPECT_EQ(s.at(x, y), s.page_at(x, y)) << x << "," << y;
        continue;
      }
      const int i = 54 - y, j = x - 60;
      EXPECT_EQ(channel(s.at(x, y)), i < j ? 98 : 158) << x << "," << y;
    }
}

TEST(BevelStrips, UnshadedStripGivesBackThePagePixels) {
  TestScreen s(gradient);
  std::fill(s.pixels.begin(), s.pixels.end(), 0xff123456u);
  render_strip(*s.surface, {{40, 40, 160, 160}, 0, StripCorner::Top});
  for (int y = 50; y < 150; ++y)
    for (int x = 50; x < 150; ++x) ASSERT_EQ(s.at(x, y), s.page_at(x, y));
  EXPECT_EQ(s.at(45, 45), 0x123456u); // outside the page: not painted
}
