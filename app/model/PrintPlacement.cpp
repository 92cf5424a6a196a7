#include "PrintPlacement.h"

#include <algorithm>

namespace print {
namespace {
// a * b / c rounded to nearest, for non-negative a, b and positive c.
long long scale_rounded(long long a, long long b, long long c) {
  return (a * b + c / 2) / c;
}
} // namespace

long long area_width_units(const Device& d) {
  return d.dpi_x > 0 ? d.width * kUnitsPerInch / d.dpi_x : 0;
}

long long area_height_units(const Device& d) {
  return d.dpi_y > 0 ? d.height * kUnitsPerInch / d.dpi_y : 0;
}

int print_resolution(long long w, long long h, int page_dpi, const Device& device,
                     bool reduce_to_fit) {
  long long r = page_dpi > 0 ? page_dpi : kDefaultPageDpi;
  if (!reduce_to_fit || !device.usable()) return static_cast<int>(r);
  const long long aw = area_width_units(device), ah = area_height_units(device);
  if (aw <= 0 || ah <= 0) return static_cast<int>(r);
  auto fits = [&](long long dpi) {
    return w < dpi * aw / kUnitsPerInch && h < dpi * ah / kUnitsPerInch;
  };
  // Far too large a page: jump close to the answer before stepping, so that
  // a tiny printable area cannot make millions of steps.
  const long long needed = std::max(w * kUnitsPerInch / aw, h * kUnitsPerInch / ah);
  if (needed > r + 20) r += (needed - r) / 10 * 10 - 10;
  while (!fits(r)) r += 10;
  return static_cast<int>(std::min<long long>(r, 0x7fffffff));
}

Placement place_page(long long w, long long h, int dpi, const Device& device) {
  Placement p;
  p.dpi = dpi;
  p.w = w;
  p.h = h;
  p.dpi_x = device.dpi_x;
  p.dpi_y = device.dpi_y;
  // Centred in 1440ths of an inch, then to device dots.
  const long long page_w = w * kUnitsPerInch / dpi, page_h = h * kUnitsPerInch / dpi;
  const long long origin_x = (area_width_units(device) - page_w) / 2;
  const long long origin_y = (area_height_units(device) - page_h) / 2;
  p.left = origin_x * device.dpi_x / kUnitsPerInch;
  p.top = origin_y * device.dpi_y / kUnitsPerInch;
  return p;
}

long long Placement::column(long long x) const {
  return left + scale_rounded(x, dpi_x, dpi);
}

long long Placement::row(long long y) const {
  return top + scale_rounded(h - y, dpi_y, dpi);
}

long long band_rows(long long w, bool halved) {
  long long rows = std::max(1LL, kBandPixels / std::max(1LL, w));
  if (halved) rows = std::max(2LL, rows / 2 * 2);
  return rows;
}

} // namespace print
