// A rectangular map-area shape.
#pragma once
#include "GHLObject.h"

// The four edges are the whole geometry. move, resize and transform change them without touching
// the cached bound of GHLObject, so the caller has to clear or set it.
class GHLRect : public virtual GHLObject {
public:
  explicit GHLRect(const GRect& r);

  int get_xmin() const override { return xmin; }
  int get_ymin() const override { return ymin; }
  int get_xmax() const override { return xmax; }
  int get_ymax() const override { return ymax; }
  void move(int dx, int dy) override;
  void resize(int w, int h) override;
  void transform(const GRect& r) override;
  int is_point_inside(int x, int y) const override;
  // Even an empty or inverted box counts as valid.
  int is_valid() const override { return 1; }

protected:
  int xmin, xmax, ymin, ymax;
};
