// The abstract shape of a hyperlink map area, with a cached bounding box.
#pragma once

class GRect;

// Inherited virtually, so that classes joining a shape with other bases
// hold one shape part.
class GHLObject {
public:
  GHLObject() = default;
  GHLObject(const GHLObject&) = default;
  GHLObject& operator=(const GHLObject&) = default;
  // Not noexcept, like GPEnabled, which classes joining a shape also derive.
  virtual ~GHLObject() noexcept(false) {}

  // Bounds are half-open: xmax and ymax lie one past the shape.
  virtual int get_xmin() const = 0;
  virtual int get_ymin() const = 0;
  virtual int get_xmax() const = 0;
  virtual int get_ymax() const = 0;
  virtual void move(int dx, int dy) = 0;
  // Keeps xmin and ymin.
  virtual void resize(int w, int h) = 0;
  virtual void transform(const GRect& r) = 0;
  virtual int is_point_inside(int x, int y) const = 0;
  virtual int is_valid() const = 0;

  // The cached box: filled from the getters when not valid.
  GRect get_bound() const;
  bool is_bound_valid() const { return bound_valid; }
  // Whoever changes the geometry behind the cache's back clears it (or sets
  // it through set_bound).
  void invalidate_bound() { bound_valid = false; }
  void set_bound(int xmin, int ymin, int xmax, int ymax);

protected:
  mutable int bound_xmin = 0, bound_xmax = 0, bound_ymin = 0, bound_ymax = 0;
  mutable bool bound_valid = false;
};
