#include "GHLPoly.h"

#include "GeomMath.h"
#include "core/GException.h"
#include "image/GRect.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

geom_wide cross(long long ux, long long uy, long long vx, long long vy) {
  return static_cast<geom_wide>(ux) * vy - static_cast<geom_wide>(uy) * vx;
}

geom_wide dot(long long ux, long long uy, long long vx, long long vy) {
  return static_cast<geom_wide>(ux) * vx + static_cast<geom_wide>(uy) * vy;
}

// P on the segment EF, for a P already known to lie on the line through E, F.
// A segment of zero length holds only its one point (the dot products alone
// would put every point of the plane on it).
bool on_segment(GHLPoint p, GHLPoint e, GHLPoint f) {
  if (e.x == f.x && e.y == f.y) return p.x == e.x && p.y == e.y;
  long long fx = static_cast<long long>(f.x) - e.x, fy = static_cast<long long>(f.y) - e.y;
  return dot(static_cast<long long>(p.x) - e.x, static_cast<long long>(p.y) - e.y, fx, fy) >= 0 &&
         dot(static_cast<long long>(p.x) - f.x, static_cast<long long>(p.y) - f.y, fx, fy) <= 0;
}

// Edges b->c and c->d parallel (a spike turning back counts).
bool parallel(const std::vector<int>& x, const std::vector<int>& y, size_t b, size_t c, size_t d) {
  geom_wide l = static_cast<geom_wide>(static_cast<long long>(x[c]) - x[b]) *
                (static_cast<long long>(y[d]) - y[c]);
  geom_wide r = static_cast<geom_wide>(static_cast<long long>(y[c]) - y[b]) *
                (static_cast<long long>(x[d]) - x[c]);
  return l == r;
}

} // namespace

namespace {

// The sweep of edges_meet. Points are ordered by x, then y, as a sweep line
// turned by an infinitely small angle meets them; each edge runs from its
// smaller end (left) to its larger end (right).
bool before(GHLPoint a, GHLPoint b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}

bool same(GHLPoint a, GHLPoint b) {
  return a.x == b.x && a.y == b.y;
}

// > 0 when p lies left of (above) the directed line a->b, 0 on it.
int side(GHLPoint a, GHLPoint b, GHLPoint p) {
  return sign_of(cross(static_cast<long long>(b.x) - a.x, static_cast<long long>(b.y) - a.y,
                       static_cast<long long>(p.x) - a.x, static_cast<long long>(p.y) - a.y));
}

struct SweepEdge {
  GHLPoint left, right;
  int index; // edge i runs from vertex i to vertex i + 1
};

class EdgeSweep {
public:
  EdgeSweep(const std::vector<GHLPoint>& vertices, int sides)
      : count(static_cast<int>(vertices.size())), closed(sides == count) {
    edges.reserve(static_cast<size_t>(sides));
    for (int i = 0; i < sides; ++i) {
      GHLPoint p = vertices[static_cast<size_t>(i)];
      GHLPoint q = vertices[static_cast<size_t>((i + 1) % count)];
      if (before(q, p)) std::swap(p, q);
      edges.push_back({p, q, i});
    }
  }

  bool meet() {
    // Events: every edge enters at its left end and leaves at its right end.
    std::vector<std::pair<GHLPoint, int>> events;
    events.reserve(2 * edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
      events.push_back({edges[e].left, static_cast<int>(e)});
      events.push_back({edges[e].right, -1 - static_cast<int>(e)});
    }
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return before(a.first, b.first); });
    Status status{Order{this}};
    std::vector<int> entering, group;
    for (size_t i = 0; i < events.size();) {
      const GHLPoint p = events[i].first;
      entering.clear();
      for (; i < events.size() && same(events[i].first, p); ++i)
        if (events[i].second >= 0) entering.push_back(events[i].second);
      // Every edge through p: those that enter here and those in the status
      // that hold p (they form one run of the status).
      group = entering;
      auto [from, to] = status.equal_range(p);
      for (auto it = from; it != to; ++it) group.push_back(*it);
      // Any two of four edges include two that are not neighbours.
      const size_t n = std::min<size_t>(group.size(), 4);
      for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
          if (counted_meeting(group[a], group[b])) return true;
      // Edges that end here leave; the others through p stay in place.
      for (auto it = from; it != to;) {
        auto next = std::next(it);
        if (same(edges[static_cast<size_t>(*it)].right, p)) status.erase(it);
        it = next;
      }
      for (int e : entering)
        if (!same(edges[static_cast<size_t>(e)].right, p)) status.insert(e); // not a point
      // New neighbours in the status meet only at the ends of the run of
      // edges through p (or where the run would be).
      auto [low, high] = status.equal_range(p);
      if (low != status.begin() && low != status.end() && counted_meeting(*std::prev(low), *low))
        return true;
      if (low != high && high != status.end() && counted_meeting(*std::prev(high), *high))
        return true;
    }
    return false;
  }

private:
  // The status: edges crossing the sweep line, from the bottom up. Edges that
  // have not met compare the same at every position of the line.
  struct Order {
    using is_transparent = void;
    const EdgeSweep* sweep;
    bool operator()(int a, int b) const { return sweep->below(a, b); }
    // An edge against a point it spans: below when the point is above it.
    bool operator()(int a, GHLPoint p) const {
      const SweepEdge& e = sweep->edges[static_cast<size_t>(a)];
      return side(e.left, e.right, p) > 0;
    }
    bool operator()(GHLPoint p, int a) const {
      const SweepEdge& e = sweep->edges[static_cast<size_t>(a)];
      return side(e.left, e.right, p) < 0;
    }
  };
  using Status = std::set<int, Order>;

  std::vector<SweepEdge> edges;
  int count;
  bool closed;

  bool below(int a, int b) const {
    if (a == b) return false;
    const SweepEdge& u = edges[static_cast<size_t>(a)];
    const SweepEdge& v = edges[static_cast<size_t>(b)];
    // Compare where the later edge starts (then ends) against the other.
    if (!before(v.left, u.left)) {
      int s = same(u.left, v.left) ? 0 : side(u.left, u.right, v.left);
      if (!s) s = side(u.left, u.right, v.right);
      if (s) return s > 0;
    } else {
      int s = side(v.left, v.right, u.left);
      if (!s) s = side(v.left, v.right, u.right);
      if (s) return s < 0;
    }
    return a < b;
  }

  // Whether edges a and b meet and count: neighbours share a vertex and are
  // never compared.
  bool counted_meeting(int a, int b) const {
    int i = edges[static_cast<size_t>(a)].index, j = edges[static_cast<size_t>(b)].index;
    int lo = std::min(i, j), hi = std::max(i, j);
    if (hi < lo + 2) return false;
    if (closed && (hi + 1) % count == lo) return false;
    const SweepEdge& u = edges[static_cast<size_t>(a)];
    const SweepEdge& v = edges[static_cast<size_t>(b)];
    return segments_intersect(u.left, u.right, v.left, v.right);
  }
};

} // namespace

bool edges_meet(const std::vector<GHLPoint>& vertices, int sides) {
  if (sides < 2) return false;
  return EdgeSweep(vertices, sides).meet();
}

bool segments_intersect(GHLPoint a, GHLPoint b, GHLPoint c, GHLPoint d) {
  const long long dcx = static_cast<long long>(d.x) - c.x, dcy = static_cast<long long>(d.y) - c.y;
  geom_wide d1 =
      cross(static_cast<long long>(a.x) - c.x, static_cast<long long>(a.y) - c.y, dcx, dcy);
  geom_wide d2 =
      cross(static_cast<long long>(b.x) - c.x, static_cast<long long>(b.y) - c.y, dcx, dcy);
  if (d1 == 0 && d2 == 0) {
    // A and B lie on the line CD; when CD is a single point that says
    // nothing, and the point must lie on AB.
    if (dcx == 0 && dcy == 0)
      return cross(static_cast<long long>(c.x) - a.x, static_cast<long long>(c.y) - a.y,
                   static_cast<long long>(b.x) - a.x, static_cast<long long>(b.y) - a.y) == 0 &&
             on_segment(c, a, b);
    return on_segment(a, c, d) || on_segment(b, c, d) || on_segment(c, a, b) || on_segment(d, a, b);
  }
  if (sign_of(d1) * sign_of(d2) > 0) return false;
  const long long bax = static_cast<long long>(b.x) - a.x, bay = static_cast<long long>(b.y) - a.y;
  geom_wide d3 =
      cross(static_cast<long long>(c.x) - a.x, static_cast<long long>(c.y) - a.y, bax, bay);
  geom_wide d4 =
      cross(static_cast<long long>(d.x) - a.x, static_cast<long long>(d.y) - a.y, bax, bay);
  return sign_of(d3) * sign_of(d4) <= 0;
}

bool edge_intersects_rect(const GHLPoly& poly, int i, const GRect& box) {
  int points = poly.get_points();
  GHLPoint p{poly.get_x(i), poly.get_y(i)};
  int j = points > 0 ? (i + 1) % points : 0;
  GHLPoint q{poly.get_x(j), poly.get_y(j)};
  if (box.contains(p.x, p.y) || box.contains(q.x, q.y)) return true;
  const int x0 = box.xmin, y0 = box.ymin;
  const int x1 = sat_add(box.xmax, -1), y1 = sat_add(box.ymax, -1);
  return segments_intersect(p, q, {x0, y0}, {x1, y1}) ||
         segments_intersect(p, q, {x1, y0}, {x0, y1});
}

GHLPoly::GHLPoly(const int* xs_in, const int* ys_in, int n, bool open) : open(open) {
  if (n < 0) n = 0;
  set_count(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = xs_in[i];
    ys[i] = ys_in[i];
  }
  optimize();
  CheckData();
}

void GHLPoly::set_count(int n) {
  xs.resize(0, n - 1);
  ys.resize(0, n - 1);
  points = n;
  sides = open ? n - 1 : n;
}

int GHLPoly::get_xmin() const {
  int v = xs[0];
  for (int i = 1; i < points; ++i) v = std::min(v, xs[i]);
  return v;
}

int GHLPoly::get_ymin() const {
  int v = ys[0];
  for (int i = 1; i < points; ++i) v = std::min(v, ys[i]);
  return v;
}

int GHLPoly::get_xmax() const {
  int v = xs[0];
  for (int i = 1; i < points; ++i) v = std::max(v, xs[i]);
  return sat_add(v, 1);
}

int GHLPoly::get_ymax() const {
  int v = ys[0];
  for (int i = 1; i < points; ++i) v = std::max(v, ys[i]);
  return sat_add(v, 1);
}

void GHLPoly::move(int dx, int dy) {
  for (int i = 0; i < points; ++i) {
    xs[i] = sat_add(xs[i], dx);
    ys[i] = sat_add(ys[i], dy);
  }
}

void GHLPoly::map_vertices(long long nxmin, long long nymin, long long nw, long long nh) {
  const long long x0 = get_xmin(), y0 = get_ymin();
  const double w = static_cast<double>(static_cast<long long>(get_xmax()) - x0);
  const double h = static_cast<double>(static_cast<long long>(get_ymax()) - y0);
  for (int i = 0; i < points; ++i) {
    double x = static_cast<double>(xs[i] - x0) * static_cast<double>(nw) / w;
    double y = static_cast<double>(ys[i] - y0) * static_cast<double>(nh) / h;
    xs[i] = sat_from_double(x + static_cast<double>(nxmin));
    ys[i] = sat_from_double(y + static_cast<double>(nymin));
  }
}

void GHLPoly::resize(int w, int h) {
  if (points == 0) return;
  map_vertices(get_xmin(), get_ymin(), w, h);
}

void GHLPoly::transform(const GRect& r) {
  if (points == 0) return;
  map_vertices(r.xmin, r.ymin, static_cast<long long>(r.xmax) - r.xmin,
               static_cast<long long>(r.ymax) - r.ymin);
}

int GHLPoly::is_point_inside(int x, int y) const {
  if (open || points == 0) return 0;
  const long long far_x = 2LL * get_xmax() - get_xmin();
  int crossings = 0;
  for (long long m = 0; m < points;) {
    if (ys[static_cast<int>(m)] == y) {
      ++m;
      continue;
    }
    long long j = m;
    while (ys[static_cast<int>((j + 1) % points)] == y) ++j;
    const int k = static_cast<int>((j + 1) % points);
    const int jm = static_cast<int>(j % points);
    if (j > m) {
      // Vertices m+1..j lie on the line through the point.
      long long xa = xs[static_cast<int>((m + 1) % points)], xb = xs[jm];
      if (static_cast<geom_wide>(xb - x) * (xa - x) <= 0) return 1;
    }
    long long dm = static_cast<long long>(ys[static_cast<int>(m)]) - y;
    long long dk = static_cast<long long>(ys[k]) - y;
    if ((dm < 0 && dk > 0) || (dm > 0 && dk < 0)) {
      const long long px = xs[jm], py = ys[jm], qx = xs[k], qy = ys[k];
      geom_wide s1 = cross(x - px, y - py, qx - px, qy - py);
      geom_wide s2 = cross(far_x - px, y - py, qx - px, qy - py);
      if (s1 == 0 || s2 == 0) return 1;
      if (sign_of(s1) != sign_of(s2)) ++crossings;
    }
    m = j + 1;
  }
  return crossings % 2;
}

int GHLPoly::is_valid() const {
  try {
    CheckData();
  } catch (const GException&) {
    return 0;
  }
  return 1;
}

void GHLPoly::add_vertex(int x, int y) {
  xs.resize(0, points);
  ys.resize(0, points);
  xs[points] = x;
  ys[points] = y;
  ++points;
  ++sides;
}

int GHLPoly::close() {
  if (!open) return 0;
  open = false;
  sides = points;
  optimize();
  try {
    CheckData();
  } catch (const GException&) {
    return -1;
  }
  return 1;
}

void GHLPoly::move_vertex(int i, int x, int y) {
  xs[i] = x;
  ys[i] = y;
  invalidate_bound();
}

void GHLPoly::optimize() {
  std::vector<int> x(xs.begin_ptr(), xs.begin_ptr() + points);
  std::vector<int> y(ys.begin_ptr(), ys.begin_ptr() + points);

  // 1. Repeated vertices: runs of equal neighbours shrink to one vertex. In a
  // closed polygon the last vertex is then compared with the first, and an
  // equal first vertex goes (so a single vertex compares equal to itself).
  size_t n = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (n > 0 && x[i] == x[n - 1] && y[i] == y[n - 1]) continue;
    x[n] = x[i];
    y[n] = y[i];
    ++n;
  }
  x.resize(n);
  y.resize(n);
  if (!open && n > 0 && x[n - 1] == x[0] && y[n - 1] == y[0]) {
    x.erase(x.begin());
    y.erase(y.begin());
  }

  // 2. Collinear vertices. For b + 2 < points nothing wraps around, and the
  // rule is a single pass that keeps the vertices it does not remove.
  n = x.size();
  size_t b = 0;
  if (n >= 3) {
    size_t kept = 1, k = 1;
    for (; k + 1 < n; ++k) {
      if (parallel(x, y, kept - 1, k, k + 1)) continue;
      x[kept] = x[k];
      y[kept] = y[k];
      ++kept;
    }
    for (; k < n; ++k, ++kept) {
      x[kept] = x[k];
      y[kept] = y[k];
    }
    x.resize(kept);
    y.resize(kept);
    b = kept - 2;
  }
  // The remaining steps, where the edges wrap around the end of the list.
  n = x.size();
  for (;;) {
    size_t s = open ? (n > 0 ? n - 1 : 0) : n;
    if (b >= s || (open && b + 1 >= s)) break;
    size_t c = (b + 1) % n, d = (b + 2) % n;
    if (!parallel(x, y, b, c, d)) {
      ++b;
      continue;
    }
    if (n == 1) break;
    x.erase(x.begin() + static_cast<long>(c));
    y.erase(y.begin() + static_cast<long>(c));
    --n;
  }

  set_count(static_cast<int>(n));
  for (int i = 0; i < points; ++i) {
    xs[i] = x[i];
    ys[i] = y[i];
  }
}

void GHLPoly::CheckData() const {
  if (points < (open ? 2 : 3)) G_THROW("GHLPoly::CheckData(): Too few points.");
  std::vector<GHLPoint> vertices(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) vertices[static_cast<size_t>(i)] = {xs[i], ys[i]};
  if (edges_meet(vertices, sides)) G_THROW("GHLPoly::CheckData(): Some segments intersect.");
}
