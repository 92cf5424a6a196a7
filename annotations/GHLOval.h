// An elliptic map-area shape: the ellipse inscribed in a box, tested by the
// sum of the distances to its two foci.
#pragma once
#include "GHLObject.h"

class GHLOval : public virtual GHLObject {
public:
  explicit GHLOval(const GRect& r);

  int get_xmin() const override { return xmin; }
  int get_ymin() const override { return ymin; }
  int get_xmax() const override { return xmax; }
  int get_ymax() const override { return ymax; }
  void move(int dx, int dy) override;
  void resize(int w, int h) override;
  void transform(const GRect& r) override;
  // The boundary counts as inside.
  int is_point_inside(int x, int y) const override;
  int is_valid() const override { return 1; }

  // Values derived from the box (64-bit: half of a 33-bit width).
  long long get_rx() const { return rx; }
  long long get_ry() const { return ry; }
  long long get_a() const { return a; }
  long long get_b() const { return b; }
  long long get_f1x() const { return f1x; }
  long long get_f1y() const { return f1y; }
  long long get_f2x() const { return f2x; }
  long long get_f2y() const { return f2y; }

protected:
  int xmin, ymin, xmax, ymax;

private:
  long long rx = 0, ry = 0, a = 0, b = 0;
  long long f1x = 0, f1y = 0, f2x = 0, f2y = 0;

  void derive();
};
