// Integer rectangles and the rational mapping between two rectangles.
#pragma once

// A half-open rectangle: it holds the pixels xmin <= x < xmax and
// ymin <= y < ymax (y grows upward). Operations whose result is empty store
// (0, 0, 0, 0).
class GRect {
public:
  GRect() = default;
  // Note the last two arguments: a size, not the upper bounds.
  GRect(int xmin, int ymin, int width, int height);

  int width() const { return xmax - xmin; }
  int height() const { return ymax - ymin; }
  bool isempty() const { return xmin >= xmax || ymin >= ymax; }
  bool contains(int x, int y) const { return x >= xmin && x < xmax && y >= ymin && y < ymax; }
  // True when `r` lies inside this rectangle (an empty `r` is inside any).
  bool contains(const GRect& r) const;

  // Moves xmin, ymin down and xmax, ymax up by dx, dy. Returns !isempty().
  bool inflate(int dx, int dy);
  // Shifts both bounds. Returns !isempty().
  bool translate(int dx, int dy);
  // This rectangle becomes r1 ∩ r2. Returns !isempty().
  bool intersect(const GRect& r1, const GRect& r2);
  // This rectangle becomes the smallest one holding r1 and r2.
  bool recthull(const GRect& r1, const GRect& r2);

  bool operator==(const GRect& r) const;
  bool operator!=(const GRect& r) const { return !(*this == r); }

  int xmin = 0;
  int ymin = 0;
  int xmax = 0;
  int ymax = 0;

private:
  bool normalize();
};

// A reduced fraction p/q with q > 0 ("Division by zero" when q is 0). A
// negative p is left unreduced.
class GRectRatio {
public:
  GRectRatio() = default;
  GRectRatio(int p, int q);
  int p = 0;
  int q = 1;
};

// Maps points and rectangles from an input rectangle onto an output
// rectangle by exact ratios, optionally mirroring y.
class GRectMapper {
public:
  GRectMapper();

  // Empty rectangles throw "Illegal empty rect in GRectMapper::set_input"
  // (or "..._output").
  void set_input(const GRect& rect);
  void set_output(const GRect& rect);
  const GRect& get_input() const { return rect_from; }
  const GRect& get_output() const { return rect_to; }
  // Toggles the mirroring of y.
  void mirror_y();

  void map(int& x, int& y);
  void unmap(int& x, int& y);
  // Corners mapped and reordered, so a mirrored rectangle stays ordered.
  void map(GRect& rect);
  void unmap(GRect& rect);

private:
  void precalc();

  GRect rect_from;
  GRect rect_to;
  bool mirrored = false;
  bool ratios_valid = false;
  GRectRatio rw;
  GRectRatio rh;
};
