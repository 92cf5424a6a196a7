/*
 * Computes with integer rectangles and maps points between two rectangles by fractions. Sums are
 * formed in long long and limited to int; inflate(), translate() and intersect() end in
 * normalize(), which turns an empty result into zeros. GRectMapper holds an input and an output
 * rectangle, and its point versions of map() and unmap() derive two GRectRatio fractions from them
 * when first needed, then reuse them until a rectangle is replaced.
 */
#include "image/GRect.h"

#include "core/GException.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

int saturate(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

// A width or height of zero or less gives an empty rectangle that keeps its coordinates, as
// normalize() is not called here.
GRect::GRect(int xmin, int ymin, int width, int height)
    : xmin(xmin), ymin(ymin), xmax(saturate(static_cast<long long>(xmin) + width)),
      ymax(saturate(static_cast<long long>(ymin) + height)) {}

bool GRect::contains(const GRect& r) const {
  if (r.isempty()) return true;
  return r.xmin >= xmin && r.ymin >= ymin && r.xmax <= xmax && r.ymax <= ymax;
}

bool GRect::normalize() {
  if (isempty()) {
    xmin = ymin = xmax = ymax = 0;
    return false;
  }
  return true;
}

bool GRect::inflate(int dx, int dy) {
  xmin = saturate(static_cast<long long>(xmin) - dx);
  ymin = saturate(static_cast<long long>(ymin) - dy);
  xmax = saturate(static_cast<long long>(xmax) + dx);
  ymax = saturate(static_cast<long long>(ymax) + dy);
  return normalize();
}

bool GRect::translate(int dx, int dy) {
  xmin = saturate(static_cast<long long>(xmin) + dx);
  ymin = saturate(static_cast<long long>(ymin) + dy);
  xmax = saturate(static_cast<long long>(xmax) + dx);
  ymax = saturate(static_cast<long long>(ymax) + dy);
  return normalize();
}

// Each line reads and writes the same bound, so r1 or r2 may be this rectangle itself.
bool GRect::intersect(const GRect& r1, const GRect& r2) {
  xmin = std::max(r1.xmin, r2.xmin);
  ymin = std::max(r1.ymin, r2.ymin);
  xmax = std::min(r1.xmax, r2.xmax);
  ymax = std::min(r1.ymax, r2.ymax);
  return normalize();
}

bool GRect::recthull(const GRect& r1, const GRect& r2) {
  // Empty inputs must stay out of the min and max: the zeros of an empty r1 would stretch a hull
  // of 10..20 to 0..20.
  if (r1.isempty()) {
    *this = r2;
    return normalize();
  }
  if (r2.isempty()) {
    *this = r1;
    return normalize();
  }
  xmin = std::min(r1.xmin, r2.xmin);
  ymin = std::min(r1.ymin, r2.ymin);
  xmax = std::max(r1.xmax, r2.xmax);
  ymax = std::max(r1.ymax, r2.ymax);
  return true;
}

bool GRect::operator==(const GRect& r) const {
  bool e1 = isempty(), e2 = r.isempty();
  if (e1 || e2) return e1 && e2;
  return xmin == r.xmin && ymin == r.ymin && xmax == r.xmax && ymax == r.ymax;
}

GRectRatio::GRectRatio(int p_, int q_) : p(p_), q(q_) {
  if (q == 0) G_THROW("Division by zero");
  if (p == 0) q = 1;
  if (q < 0) {
    p = -p;
    q = -q;
  }
  // Euclid on the positive values only; a negative p stays as it is.
  int a = p, b = q;
  // For 20/100, (a, b) goes (20, 100), (0, 20), so b = 20 and the fraction becomes 1/5.
  while (a > 0) {
    int t = b % a;
    b = a;
    a = t;
  }
  if (p > 0 && b > 1) {
    p /= b;
    q /= b;
  }
}

GRectMapper::GRectMapper() : rect_from(0, 0, 1, 1), rect_to(0, 0, 1, 1) {}

void GRectMapper::set_input(const GRect& rect) {
  if (rect.isempty()) G_THROW("Illegal empty rect in GRectMapper::set_input");
  rect_from = rect;
  ratios_valid = false;
}

void GRectMapper::set_output(const GRect& rect) {
  if (rect.isempty()) G_THROW("Illegal empty rect in GRectMapper::set_output");
  rect_to = rect;
  ratios_valid = false;
}

void GRectMapper::mirror_y() {
  // The ratios do not depend on mirroring, so ratios_valid stays as it is.
  mirrored = !mirrored;
}

void GRectMapper::precalc() {
  if (ratios_valid) return;
  rw = GRectRatio(rect_to.width(), rect_from.width());
  rh = GRectRatio(rect_to.height(), rect_from.height());
  ratios_valid = true;
}

void GRectMapper::map(int& x, int& y) {
  precalc();
  long long yy = y;
  // Reflects y as a bound, not as a pixel: within 0..10, 2 becomes 8.
  if (mirrored) yy = static_cast<long long>(rect_from.ymax) + rect_from.ymin - yy;
  long long mx = rect_to.xmin + (static_cast<long long>(x) - rect_from.xmin) * rw.p / rw.q;
  long long my = rect_to.ymin + (yy - rect_from.ymin) * rh.p / rh.q;
  x = saturate(mx);
  y = saturate(my);
}

void GRectMapper::unmap(int& x, int& y) {
  precalc();
  // Adding half the divisor rounds to nearest, where map() truncates: at ratio 3/2, map() takes 3
  // to 4, and 4 returns as (8 + 1) / 3 = 3. The divisor is not zero because set_output() refuses
  // empty rectangles.
  long long ux =
      rect_from.xmin + ((static_cast<long long>(x) - rect_to.xmin) * rw.q + rw.p / 2) / rw.p;
  long long uy =
      rect_from.ymin + ((static_cast<long long>(y) - rect_to.ymin) * rh.q + rh.p / 2) / rh.p;
  if (mirrored) uy = static_cast<long long>(rect_from.ymax) + rect_from.ymin - uy;
  x = saturate(ux);
  y = saturate(uy);
}

void GRectMapper::map(GRect& rect) {
  map(rect.xmin, rect.ymin);
  map(rect.xmax, rect.ymax);
  if (rect.xmin >= rect.xmax) std::swap(rect.xmin, rect.xmax);
  // Mirroring reverses the y bounds: 2..3 within 0..10 arrives as 8..7.
  if (rect.ymin >= rect.ymax) std::swap(rect.ymin, rect.ymax);
}

void GRectMapper::unmap(GRect& rect) {
  unmap(rect.xmin, rect.ymin);
  unmap(rect.xmax, rect.ymax);
  if (rect.xmin >= rect.xmax) std::swap(rect.xmin, rect.xmax);
  if (rect.ymin >= rect.ymax) std::swap(rect.ymin, rect.ymax);
}
