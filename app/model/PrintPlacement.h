// Where a page goes on the paper: the resolution it is printed at (its own,
// raised in steps of 10 dpi by "Reduce to Fit" until it fits the printable
// area), its place centred in that area, and the device rows and columns of
// each band of page rows. Sizes on paper are kept in 1440ths of an inch;
// everything is computed in 64 bits.
#pragma once

namespace print {

inline constexpr int kUnitsPerInch = 1440;
// The resolution of a page that does not give one.
inline constexpr int kDefaultPageDpi = 300;
// Rows per band: this many pixels divided by the page width.
inline constexpr long long kBandPixels = 250000;

struct Device {
  long long width = 0, height = 0; // printable area in device dots
  int dpi_x = 0, dpi_y = 0;
  // A device with no printable area or no resolution cannot print.
  bool usable() const { return width > 0 && height > 0 && dpi_x > 0 && dpi_y > 0; }
};

// The printable area in 1440ths of an inch.
long long area_width_units(const Device& device);
long long area_height_units(const Device& device);

// The resolution a page of w x h pixels at `page_dpi` (0 or less: 300) is
// printed at. With `reduce_to_fit` it is raised in steps of 10 until
// w < r * area width / 1440 and h < r * area height / 1440, so it never
// enlarges a page. Needs a usable device.
int print_resolution(long long w, long long h, int page_dpi, const Device& device,
                     bool reduce_to_fit);

struct Placement {
  int dpi = 0;        // the page's printing resolution
  long long left = 0; // device column of the page's left edge
  long long top = 0;  // device row of the page's top edge
  long long w = 0, h = 0;
  // Device column of page column x (0..w), device row of page row y counted
  // upward from the bottom (0..h). Each is rounded on its own, so bands
  // that share an edge meet without a gap or an overlap.
  long long column(long long x) const;
  long long row(long long y) const;
  int dpi_x = 0, dpi_y = 0;
};

// The page centred in the printable area at `dpi`.
Placement place_page(long long w, long long h, int dpi, const Device& device);

// Rows per band for a page `w` wide; even when `halved`, so each reduced
// band starts on a whole pixel.
long long band_rows(long long w, bool halved);

} // namespace print
