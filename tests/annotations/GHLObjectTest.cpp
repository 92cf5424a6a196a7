#include "GHLOval.h"
#include "GHLPoly.h"
#include "GHLRect.h"
#include "core/GException.h"
#include "image/GRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Pt {
  int x, y;
};

// A polygon from any vertices, without the constructor's check: a valid
// open stub whose vertices are then replaced.
GHLPoly raw_poly(const std::vector<Pt>& v) {
  const int sx[] = {0, 1}, sy[] = {0, 0};
  GHLPoly p(sx, sy, 2, true);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i < 2)
      p.move_vertex(static_cast<int>(i), v[i].x, v[i].y);
    else
      p.add_vertex(v[i].x, v[i].y);
  }
  return p;
}

GHLPoly closed_poly(const std::vector<Pt>& v) {
  std::vector<int> xs, ys;
  for (const Pt& p : v) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  return GHLPoly(xs.data(), ys.data(), static_cast<int>(v.size()), false);
}

std::string vertices(const GHLPoly& p) {
  std::string s;
  for (int i = 0; i < p.get_points(); ++i)
    s += "(" + std::to_string(p.get_x(i)) + "," + std::to_string(p.get_y(i)) + ")";
  return s;
}

std::string check_message(const std::vector<Pt>& v, bool open) {
  GHLPoly p = raw_poly(v);
  if (!open) p.close();
  try {
    p.CheckData();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "ok";
}

// The simplification rule step by step, on plain vectors.
std::vector<Pt> reference_optimize(std::vector<Pt> v, bool open) {
  int points = static_cast<int>(v.size());
  int sides = open ? points - 1 : points;
  auto erase = [&](int i) {
    v.erase(v.begin() + i);
    --points;
    --sides;
  };
  for (int i = 0; i < sides && points > 0; ++i) {
    while (points > 0 && i < points && !(open && i + 1 >= points)) {
      int j = (i + 1) % points;
      if (v[i].x != v[j].x || v[i].y != v[j].y) break;
      erase(j);
    }
  }
  int b = 0;
  while (b < sides && !(open && b + 1 >= sides)) {
    const Pt& B = v[b];
    const Pt& C = v[(b + 1) % points];
    const Pt& D = v[(b + 2) % points];
    if ((long long)(C.x - B.x) * (D.y - C.y) == (long long)(C.y - B.y) * (D.x - C.x)) {
      if (points == 1) break;
      erase((b + 1) % points);
    } else {
      ++b;
    }
  }
  return v;
}

} // namespace

TEST(GHLRect, PointsMoveResizeTransform) {
  GHLRect r(GRect(0, 0, 10, 10));
  EXPECT_EQ(r.is_point_inside(9, 9), 1);
  EXPECT_EQ(r.is_point_inside(0, 0), 1);
  EXPECT_EQ(r.is_point_inside(10, 5), 0);
  EXPECT_EQ(r.is_point_inside(5, 10), 0);
  r.move(5, -3);
  EXPECT_EQ(r.get_bound(), GRect(5, -3, 10, 10));
  r.resize(4, 2);
  EXPECT_EQ(r.get_xmax(), 9);
  EXPECT_EQ(r.get_ymax(), -1);
  // The cache keeps the old box until someone clears it.
  EXPECT_EQ(r.get_bound(), GRect(5, -3, 10, 10));
  r.invalidate_bound();
  EXPECT_EQ(r.get_bound(), GRect(5, -3, 4, 2));
  r.transform(GRect(1, 2, 3, 4));
  EXPECT_EQ(r.get_xmin(), 1);
  EXPECT_EQ(r.get_ymax(), 6);
  r.move(INT_MAX, INT_MAX);
  EXPECT_EQ(r.get_xmax(), INT_MAX);
}

TEST(GHLOval, FociAndPointTest) {
  GHLOval o(GRect(0, 0, 10, 4));
  EXPECT_EQ(o.get_rx(), 5);
  EXPECT_EQ(o.get_ry(), 2);
  EXPECT_EQ(o.get_a(), 5);
  EXPECT_EQ(o.get_f1x(), 9);
  EXPECT_EQ(o.get_f1y(), 2);
  EXPECT_EQ(o.get_f2x(), 1);
  EXPECT_EQ(o.get_f2y(), 2);
  struct Case {
    int x, y, inside;
  } oval_points[] = {{0, 2, 1}, {5, 5, 1}, {5, 6, 0}, {10, 2, 1}, {11, 2, 0}, {5, 2, 1}};
  for (const Case& c : oval_points)
    EXPECT_EQ(o.is_point_inside(c.x, c.y), c.inside) << c.x << "," << c.y;

  GHLOval circle(GRect(0, 0, 10, 10));
  EXPECT_EQ(circle.get_f1x(), 5);
  EXPECT_EQ(circle.get_f1y(), 5);
  EXPECT_EQ(circle.get_f2y(), 5);
  EXPECT_EQ(circle.is_point_inside(10, 5), 1);
  EXPECT_EQ(circle.is_point_inside(10, 6), 0);

  GHLOval tall(GRect(0, 0, 4, 10));
  EXPECT_EQ(tall.get_a(), 5);
  EXPECT_EQ(tall.get_f1x(), 2);
  EXPECT_EQ(tall.get_f1y(), 9);
  EXPECT_EQ(tall.get_f2y(), 1);

  o.move(10, 1); // foci move with the box, nothing is derived again
  EXPECT_EQ(o.get_f1x(), 19);
  EXPECT_EQ(o.is_point_inside(10, 3), 1);
  o.resize(4, 10);
  EXPECT_EQ(o.get_f1x(), 12);
  EXPECT_EQ(o.get_f1y(), 10);

  // Page-sized and extreme boxes: no overflow, sane results.
  GRect all;
  all.xmin = all.ymin = INT_MIN;
  all.xmax = all.ymax = INT_MAX;
  GHLOval huge(all);
  EXPECT_EQ(huge.is_point_inside(0, 0), 1);
  GHLOval wide(GRect(-2000000000, 0, 2000000000, 2000000000));
  EXPECT_EQ(wide.is_point_inside(-1000000000, 1000000000), 1);
  EXPECT_EQ(wide.is_point_inside(-2000000000, 0), 0);
  GHLOval inverted(GRect(0, 0, 0, 0));
  inverted.transform(GRect(10, 10, -9, -1)); // no NaN from a negative root
  EXPECT_GE(inverted.get_a(), -5);
}

TEST(GHLPoly, OptimizeRemovesRepeatedAndCollinearVertices) {
  struct Case {
    std::vector<Pt> in;
    bool open;
    const char* out;
  } cases[] = {
      {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}, false, "(0,0)(10,0)(10,10)"},
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, false, "(0,0)(10,0)(10,10)(0,10)"},
      // A closed polygon whose last vertex repeats the first keeps its shape.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false, "(10,0)(10,10)(0,0)"},
      // A spike that turns back loses its tip.
      {{{0, 0}, {10, 0}, {10, 10}, {10, 20}, {10, 10}, {0, 10}}, false, "(0,0)(10,0)(10,10)(0,10)"},
      // Collinear across the end of the list.
      {{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false, "(10,0)(10,10)(0,10)(0,0)"},
      {{{0, 0}, {5, 0}, {10, 0}}, true, "(0,0)(10,0)"},
      {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 5}}, true, "(0,0)(10,0)(10,5)"},
      {{{1, 1}, {1, 1}, {1, 1}}, false, ""},
  };
  for (const Case& c : cases) {
    GHLPoly p = raw_poly(c.in);
    if (c.open)
      p.optimize();
    else
      p.close();
    EXPECT_EQ(vertices(p), c.out);
  }
}

TEST(GHLPoly, OptimizeFollowsTheRuleOnRandomPolygons) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    int n = 1 + static_cast<int>(rng() % 8);
    std::vector<Pt> v;
    for (int i = 0; i < n; ++i)
      v.push_back({static_cast<int>(rng() % 4), static_cast<int>(rng() % 3)});
    bool open = rng() % 2;
    GHLPoly p = raw_poly(v);
    if (n == 1) {
      // raw_poly keeps the stub's second vertex; build single vertices apart.
      continue;
    }
    if (open)
      p.optimize();
    else
      p.close();
    std::vector<Pt> expected = reference_optimize(v, open);
    std::string want;
    for (const Pt& q : expected)
      want += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    ASSERT_EQ(vertices(p), want) << "round " << round;
  }
}

TEST(GHLPoly, CheckData) {
  struct Case {
    std::vector<Pt> v;
    bool open;
    const char* message;
  } cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, "ok"},
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}},
       false,
       "GHLPoly::CheckData(): Some segments intersect."},
      {{{0, 0}, {10, 0}}, false, "GHLPoly::CheckData(): Too few points."},
      {{{0, 0}, {10, 0}}, true, "ok"},
      {{{0, 0}, {10, 0}, {10, 10}, {5, 0}}, true, "GHLPoly::CheckData(): Some segments intersect."},
      // Touching at a vertex counts as meeting.
      {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}, {4, 5}},
       false,
       "GHLPoly::CheckData(): Some segments intersect."},
      // Overlapping collinear edges (not neighbours).
      {{{0, 0}, {10, 0}, {10, 5}, {3, 5}, {3, 0}, {1, 0}, {1, -5}, {0, -5}},
       true,
       "GHLPoly::CheckData(): Some segments intersect."},
      // A concave but simple polygon.
      {{{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}, false, "ok"},
      // Far coordinates: products beyond 64 bits still exact.
      {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
       false,
       "ok"},
      {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
       false,
       "GHLPoly::CheckData(): Some segments intersect."},
  };
  for (const Case& c : cases) EXPECT_EQ(check_message(c.v, c.open), c.message);

  EXPECT_THROW(closed_poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), GException);
  GHLPoly open = raw_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(open.close(), 1);
  EXPECT_EQ(open.close(), 0);
  GHLPoly bow = raw_poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  EXPECT_EQ(bow.close(), -1);
  EXPECT_FALSE(bow.is_open());
  EXPECT_EQ(bow.is_valid(), 0);
}

TEST(GHLPoly, SegmentsIntersect) {
  struct Case {
    Pt a, b, c, d;
    bool meet;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
      {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
      {{0, 0}, {10, 0}, {10, 0}, {20, 5}, true},  // shared end point
      {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true},    // T junction
      {{0, 0}, {10, 0}, {11, 0}, {20, 0}, false}, // same line, apart
      {{0, 0}, {10, 0}, {10, 0}, {20, 0}, true},  // same line, touching
      {{0, 0}, {10, 0}, {2, 0}, {3, 0}, true},    // same line, inside
      {{0, 0}, {10, 0}, {5, 1}, {6, 9}, false},
      {{3, 3}, {3, 3}, {0, 0}, {9, 9}, true}, // a point on a segment
      {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MIN}, {0, INT_MAX}, true},
      {{INT_MIN, INT_MIN},
       {INT_MAX, INT_MAX - 1},
       {INT_MIN, INT_MIN + 1},
       {INT_MAX, INT_MAX},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segments_intersect({c.a.x, c.a.y}, {c.b.x, c.b.y}, {c.c.x, c.c.y}, {c.d.x, c.d.y}),
              c.meet)
        << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    EXPECT_EQ(segments_intersect({c.c.x, c.c.y}, {c.d.x, c.d.y}, {c.a.x, c.a.y}, {c.b.x, c.b.y}),
              c.meet);
  }
}

TEST(GHLPoly, PointsInsideSquareAndConcave) {
  GHLPoly sq = closed_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(sq.get_bound(), GRect(0, 0, 11, 11));
  struct Case {
    int x, y, inside;
  } square[] = {{5, 5, 1},  {10, 5, 1}, {5, 0, 1},  {0, 0, 1},   {5, 10, 1}, {11, 5, 0},
                {-1, 5, 0}, {5, 11, 0}, {5, -1, 0}, {20, 10, 0}, {-5, 0, 0}};
  for (const Case& c : square)
    EXPECT_EQ(sq.is_point_inside(c.x, c.y), c.inside) << c.x << "," << c.y;

  // An arrow with a notch: the notch is outside, the arms inside.
  GHLPoly notch = closed_poly({{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}});
  Case concave[] = {{5, 8, 0}, {2, 8, 1}, {8, 8, 1}, {5, 2, 1}, {5, 5, 1}, {0, 5, 1}, {11, 8, 0}};
  for (const Case& c : concave)
    EXPECT_EQ(notch.is_point_inside(c.x, c.y), c.inside) << c.x << "," << c.y;

  // Large coordinates do not overflow.
  GHLPoly big =
      closed_poly({{INT_MIN, INT_MIN}, {INT_MAX - 1, INT_MIN}, {INT_MAX - 1, INT_MAX - 1}});
  EXPECT_EQ(big.is_point_inside(1000, -1000), 1);
  EXPECT_EQ(big.is_point_inside(-1000, 1000), 0);

  GHLPoly open = raw_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(open.is_point_inside(5, 5), 0);
}

TEST(GHLPoly, MoveResizeTransformAndVertexAccess) {
  GHLPoly sq = closed_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  sq.resize(22, 11);
  EXPECT_EQ(vertices(sq), "(0,0)(20,0)(20,10)(0,10)");
  sq.move(5, -5);
  EXPECT_EQ(vertices(sq), "(5,-5)(25,-5)(25,5)(5,5)");
  sq.transform(GRect(100, 200, 42, 11));
  // W = 21: x = 20 * 42 / 21 + 100 = 140; H = 11: y = 10 * 11 / 11 + 200 = 210.
  EXPECT_EQ(vertices(sq), "(100,200)(140,200)(140,210)(100,210)");
  EXPECT_TRUE(GRect(100, 200, 42, 11)
                  .contains(GRect(sq.get_xmin(), sq.get_ymin(), sq.get_xmax() - sq.get_xmin(),
                                  sq.get_ymax() - sq.get_ymin())));
  (void)sq.get_bound();
  sq.move_vertex(2, 150, 220);
  EXPECT_FALSE(sq.is_bound_valid());
  EXPECT_EQ(sq.get_bound(), GRect(100, 200, 51, 21));
  EXPECT_THROW(sq.get_x(4), GException);
  EXPECT_THROW(sq.move_vertex(-1, 0, 0), GException);

  GHLPoly empty = raw_poly({{1, 1}, {1, 1}});
  empty.close();
  EXPECT_EQ(empty.get_points(), 0);
  EXPECT_THROW(empty.get_xmin(), GException);
}

TEST(GHLPoly, EdgeIntersectsRect) {
  GHLPoly p = closed_poly({{0, 0}, {100, 0}, {100, 100}});
  struct Case {
    int edge;
    GRect box;
    bool meets;
  } cases[] = {
      {0, GRect(10, -5, 10, 10), true},   // crosses the box
      {0, GRect(-5, -5, 10, 10), true},   // end point inside
      {0, GRect(10, 1, 10, 10), false},   // above
      {0, GRect(10, -10, 10, 10), false}, // below: y1 - 1 = -1
      {0, GRect(10, -9, 10, 10), true},   // its top row is y = 0
      {2, GRect(40, 40, 5, 5), true},     // diagonal edge through the box
      {2, GRect(60, 10, 5, 5), false},
      {1, GRect(100, 50, 1, 1), true},  // a one-pixel box on the edge
      {1, GRect(101, 50, 1, 1), false}, // a one-pixel box beside it
      {0, GRect(50, 7, 1, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(edge_intersects_rect(p, c.edge, c.box), c.meets)
        << c.edge << " " << c.box.xmin << "," << c.box.ymin;
  EXPECT_THROW(edge_intersects_rect(p, 3, GRect(0, 0, 1, 1)), GException);
}

// Every pair of edges that are not neighbours, compared one by one.
static bool edges_meet_pairwise(const std::vector<GHLPoint>& v, int sides) {
  const int n = static_cast<int>(v.size());
  for (int i = 0; i < sides; ++i)
    for (int j = i + 2; j < sides; ++j) {
      if (sides == n && (j + 1) % n == i) continue; // the closing neighbours
      if (segments_intersect(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n])) return true;
    }
  return false;
}

TEST(GHLPoly, EdgeSweepAgreesWithEveryPairCompared) {
  // Random polygons on small grids: shared vertices, collinear overlaps,
  // vertical edges, repeated points and touching at vertices are frequent.
  std::mt19937 random(7);
  int meeting = 0, rounds = 0;
  for (int grid : {3, 5, 9, 40}) {
    for (int round = 0; round < 4000; ++round, ++rounds) {
      const int n = 2 + static_cast<int>(random() % 9);
      std::vector<GHLPoint> v(static_cast<size_t>(n));
      for (GHLPoint& p : v)
        p = {static_cast<int>(random() % grid), static_cast<int>(random() % grid)};
      for (int sides : {n - 1, n}) {
        if (sides < 2) continue;
        const bool expected = edges_meet_pairwise(v, sides);
        meeting += expected;
        std::string shape;
        for (const GHLPoint& p : v)
          shape += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        ASSERT_EQ(edges_meet(v, sides), expected) << shape << " sides " << sides;
      }
    }
  }
  // Both answers were exercised.
  EXPECT_GT(meeting, rounds / 4);
  EXPECT_LT(meeting, 2 * rounds - rounds / 4);
}

TEST(GHLPoly, LongPolygonsWhoseEdgesAllOverlapInX) {
  // A comb: every tooth spans the whole width, so no edge can be skipped by
  // its x range alone. Simple as built; one moved vertex makes two teeth
  // cross.
  const int teeth = 2000;
  std::vector<GHLPoint> v;
  for (int t = 0; t < teeth; ++t) {
    v.push_back({0, 4 * t});
    v.push_back({100000, 4 * t + 1});
    v.push_back({100000, 4 * t + 2});
    v.push_back({0, 4 * t + 3});
  }
  const int n = static_cast<int>(v.size());
  EXPECT_FALSE(edges_meet(v, n - 1));
  v[4 * 1000 + 1].y = 4 * 1000 - 5; // reaches below the tooth before
  EXPECT_TRUE(edges_meet(v, n - 1));
}
