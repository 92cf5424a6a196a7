/*
 * Checks integer rectangles with half-open bounds, the fractions used for scaling, and the mapper
 * that carries points and rectangles between an input and an output rectangle. The mapper needs
 * two non-empty rectangles to derive its ratios; mapping then offsets, scales and optionally
 * mirrors, and unmapping goes the other way. Expected values are worked out from integer division,
 * which makes a round trip lossy for some points.
 */
#include "image/GRect.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

void expect_rect(const GRect& r, int xmin, int ymin, int xmax, int ymax) {
  EXPECT_EQ(r.xmin, xmin);
  EXPECT_EQ(r.ymin, ymin);
  EXPECT_EQ(r.xmax, xmax);
  EXPECT_EQ(r.ymax, ymax);
}

TEST(GRect, ConstructorTakesASizeAndBoundsAreHalfOpen) {
  GRect r(10, 20, 30, 40);
  // The far bounds are 10 + 30 and 20 + 40, one past the last pixel, so (39, 59) is the last point
  // inside.
  expect_rect(r, 10, 20, 40, 60);
  EXPECT_EQ(r.width(), 30);
  EXPECT_EQ(r.height(), 40);
  EXPECT_TRUE(r.contains(10, 20));
  EXPECT_TRUE(r.contains(39, 59));
  EXPECT_FALSE(r.contains(40, 59));
  EXPECT_FALSE(r.contains(39, 60));
  EXPECT_TRUE(GRect().isempty());
  // One side of zero length is enough to make a rectangle empty.
  EXPECT_TRUE(GRect(5, 5, 0, 3).isempty());
}

TEST(GRect, EmptyResultsAreStoredAsZeros) {
  GRect r;
  EXPECT_FALSE(r.intersect(GRect(0, 0, 10, 10), GRect(20, 20, 5, 5)));
  expect_rect(r, 0, 0, 0, 0);
  // Touching rectangles share no pixel.
  EXPECT_FALSE(r.intersect(GRect(0, 0, 10, 10), GRect(10, 0, 5, 5)));
  expect_rect(r, 0, 0, 0, 0);

  GRect shrink(10, 10, 4, 4);
  // The width shrinks by 2 on each side, from 4 to 0. The height would still be 2, but all four
  // bounds are cleared.
  EXPECT_FALSE(shrink.inflate(-2, -1));
  expect_rect(shrink, 0, 0, 0, 0);

  GRect grow(10, 10, 4, 4);
  EXPECT_TRUE(grow.inflate(2, 3));
  expect_rect(grow, 8, 7, 16, 17);
  EXPECT_TRUE(grow.translate(-8, 5));
  expect_rect(grow, 0, 12, 8, 22);

  // Uses the rectangle left empty above: the result depends on the two arguments and not on what r
  // held.
  EXPECT_TRUE(r.intersect(GRect(0, 0, 10, 10), GRect(5, -5, 20, 8)));
  expect_rect(r, 5, 0, 10, 3);
}

TEST(GRect, ArithmeticSaturatesInsteadOfWrapping) {
  // Both bounds stop at INT_MAX: the rectangle becomes empty rather than
  // wrapping into a huge one.
  GRect r(INT_MAX - 5, 0, 3, 3);
  EXPECT_FALSE(r.translate(100, 0));
  expect_rect(r, 0, 0, 0, 0);
  GRect big(-10, -10, 20, 20);
  EXPECT_TRUE(big.inflate(INT_MAX, INT_MAX));
  // -10 - INT_MAX would pass INT_MIN and 10 + INT_MAX would pass INT_MAX, so each bound stops at
  // its limit.
  expect_rect(big, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
}

TEST(GRectRatio, ReducesPositiveFractionsOnly) {
  struct Case {
    int p, q, rp, rq;
  } cases[] = {{0, 5, 0, 1}, {6, -4, -6, 4}, {6, 4, 3, 2}, {-6, -4, 3, 2}, {7, 7, 1, 1}};
  for (const Case& c : cases) {
    GRectRatio r(c.p, c.q);
    EXPECT_EQ(r.p, c.rp) << c.p << "/" << c.q;
    EXPECT_EQ(r.q, c.rq) << c.p << "/" << c.q;
  }
  try {
    GRectRatio(3, 0);
    FAIL();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "Division by zero");
  }
}

TEST(GRectMapper, MapsAndUnmapsByExactRatios) {
  GRectMapper m;
  m.set_input(GRect(0, 0, 100, 200));
  m.set_output(GRect(0, 0, 50, 100));
  int x = 99, y = 199;
  m.map(x, y);
  EXPECT_EQ(x, 49);
  EXPECT_EQ(y, 99);
  m.unmap(x, y);
  EXPECT_EQ(x, 98);
  EXPECT_EQ(y, 198);

  // Offsets on both sides and a ratio that does not reduce to an integer.
  GRectMapper o;
  o.set_input(GRect(10, 20, 30, 30));
  o.set_output(GRect(-5, 7, 20, 40));
  x = 25, y = 35;
  o.map(x, y);
  EXPECT_EQ(x, -5 + 15 * 2 / 3);
  EXPECT_EQ(y, 7 + 15 * 4 / 3);
}

TEST(GRectMapper, MirrorKeepsRectanglesOrdered) {
  GRectMapper m;
  m.set_input(GRect(0, 0, 100, 200));
  m.set_output(GRect(0, 0, 50, 100));
  m.mirror_y();
  int x = 0, y = 0;
  m.map(x, y);
  EXPECT_EQ(x, 0);
  // Mirroring works on edges, not pixels: input 0 maps to the far bound 100 rather than to the
  // last row, 99.
  EXPECT_EQ(y, 100);
  m.unmap(x, y);
  EXPECT_EQ(y, 0);
  GRect r(0, 0, 100, 200);
  m.map(r);
  expect_rect(r, 0, 0, 50, 100);
  GRect part(10, 0, 20, 50);
  m.map(part);
  // Input y 0 to 50 becomes 100 down to 75, so the two bounds are exchanged to keep ymin below
  // ymax.
  expect_rect(part, 5, 75, 15, 100);
  m.unmap(part);
  expect_rect(part, 10, 0, 30, 50);
  // A second toggle switches mirroring off again.
  m.mirror_y();
  x = 0, y = 0;
  m.map(x, y);
  EXPECT_EQ(y, 0);
}

TEST(GRectMapper, RefusesEmptyRectangles) {
  GRectMapper m;
  try {
    m.set_input(GRect(0, 0, 0, 5));
    FAIL();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "Illegal empty rect in GRectMapper::set_input");
  }
  try {
    // A negative height counts as empty, just like the zero width above.
    m.set_output(GRect(3, 3, 5, -1));
    FAIL();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "Illegal empty rect in GRectMapper::set_output");
  }
  // A fresh mapper is the identity on (0, 0, 1, 1).
  int x = 7, y = -3;
  m.map(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -3);
}

} // namespace
