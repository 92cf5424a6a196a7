// A polygonal map-area shape: a closed polygon, or an open polyline while it
// is being drawn.
#pragma once

#include "GHLObject.h"
#include "core/GContainer.h"
#include <vector>

class GHLPoly : public virtual GHLObject {
public:
  // Copies the vertices, simplifies them (optimize) and checks them
  // (CheckData, whose exception construction lets through).
  GHLPoly(const int* xs, const int* ys, int n, bool open);

  // The box of the vertices, the largest values plus one. A polygon without
  // vertices has none: the getters throw the array's subscript exception.
  int get_xmin() const override;
  int get_ymin() const override;
  int get_xmax() const override;
  int get_ymax() const override;
  void move(int dx, int dy) override;
  void resize(int w, int h) override;
  void transform(const GRect& r) override;
  // Even-odd test; points on an edge are inside; an open polygon holds none.
  int is_point_inside(int x, int y) const override;
  int is_valid() const override;

  // Appends a vertex while an open polyline is drawn.
  void add_vertex(int x, int y);
  // Closes an open polygon: 1 when it passes the check, -1 when not (it
  // stays closed and simplified); 0 and no change when already closed.
  int close();
  // Removes repeated and collinear vertices.
  void optimize();
  // Throws "GHLPoly::CheckData(): Too few points." or
  // "GHLPoly::CheckData(): Some segments intersect.".
  void CheckData() const;
  // Sets vertex i and clears the cached box.
  void move_vertex(int i, int x, int y);

  bool is_open() const { return open; }
  int get_points() const { return points; }
  int get_sides() const { return sides; }
  // Vertex coordinates; an index outside 0..points-1 throws.
  int get_x(int i) const { return xs[i]; }
  int get_y(int i) const { return ys[i]; }

private:
  bool open;
  int points = 0;
  int sides = 0;
  GArray<int> xs, ys;

  void remove_vertex(int i);
  void set_count(int n);
  void map_vertices(long long nxmin, long long nymin, long long nw, long long nh);
};

struct GHLPoint {
  int x, y;
};

// Whether the closed segments AB and CD meet (touching counts), exactly.
bool segments_intersect(GHLPoint a, GHLPoint b, GHLPoint c, GHLPoint d);
// Whether two edges that are not neighbours meet (touching counts), among the
// first `sides` edges of the polygon through `vertices` (edge i runs from
// vertex i to vertex i + 1, the last one back to vertex 0 when sides equals
// the vertex count). A sweep: O(n log n).
bool edges_meet(const std::vector<GHLPoint>& vertices, int sides);

// Whether edge i of the polygon meets the half-open box: an end point inside
// it, or the edge meeting one of its diagonals.
bool edge_intersects_rect(const GHLPoly& poly, int i, const GRect& box);
