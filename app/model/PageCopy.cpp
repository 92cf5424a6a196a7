/*
 * Copies a page into one packed bitmap, band by band. copy_page asks the page for a pixmap or a
 * bitmap of each band, and the first band that has pixels fixes the block's format through
 * make_colour or make_grey. put_pixmap and put_bitmap then write bands into the shared Result,
 * which must be made before either runs. Band row y goes to block row first_row + y without a
 * flip, since both count the same way.
 */
#include "model/PageCopy.h"

#include "core/GException.h"
#include "document/NefoImage.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "image/GRect.h"

#include <algorithm>

namespace page_copy {

int table_grey(int i, int grays) {
  if (grays < 2) return i == 0 ? 255 : 0;
  // Works with 16 fraction bits so that the rounded step still ends at 0. For 4 levels the step is
  // 0x550000, giving 255, 170, 85, 0.
  return (0xff0000 - i * (0xff0000 / (grays - 1))) >> 16;
}

namespace {

// The block, made when the first band that has pixels decides its format.
struct Result {
  packed_bitmap::Layout layout;
  std::vector<uint8_t> block;
  int grays = 0; // grey result: the table's levels; 0 for colour
  // An empty block is the mark for "no format chosen yet"; the grey and colour decisions in
  // copy_page rest on it.
  bool made() const { return !block.empty(); }
};

void make_colour(Result& r, int width, int height, int dpi) {
  r.layout = {width,
              height,
              24,
              0,
              packed_bitmap::pixels_per_metre(dpi),
              packed_bitmap::pixels_per_metre(dpi)};
  r.block = packed_bitmap::make(r.layout, 0xff); // white until a band arrives
}

void make_grey(Result& r, int width, int height, int grays) {
  r.layout = {width, height, 8, grays, 0, 0};
  r.block = packed_bitmap::make(r.layout, 0); // entry 0 is white
  r.grays = grays;
  for (int i = 0; i < grays; ++i) {
    const auto g = static_cast<uint8_t>(table_grey(i, grays));
    packed_bitmap::set_color(r.block, i, g, g, g);
  }
}

void put_pixmap(Result& r, const GPixmap& band, int first_row) {
  // Clipped to both sizes: a larger band can't write past the block, and a smaller one leaves the
  // rest at the fill value.
  const int rows = std::min(band.rows(), r.layout.height - first_row);
  const int columns = std::min(band.columns(), r.layout.width);
  for (int y = 0; y < rows; ++y) {
    const GPixel* in = band[y];
    uint8_t* out = packed_bitmap::row(r.block, r.layout, first_row + y);
    for (int x = 0; x < columns; ++x) {
      out[3 * x] = in[x].b;
      out[3 * x + 1] = in[x].g;
      out[3 * x + 2] = in[x].r;
    }
  }
}

void put_bitmap(Result& r, GBitmap& band, int first_row) {
  // The loop below reads one byte per pixel, so a compressed band is expanded in place; that is
  // why `band` is not const.
  if (band.is_compressed()) band.uncompress();
  const int rows = std::min(band.rows(), r.layout.height - first_row);
  const int columns = std::min(band.columns(), r.layout.width);
  const int grays = std::max(2, band.get_grays());
  for (int y = 0; y < rows; ++y) {
    const unsigned char* in = band[y];
    uint8_t* out = packed_bitmap::row(r.block, r.layout, first_row + y);
    for (int x = 0; x < columns; ++x) {
      const int v = std::min<int>(in[x], grays - 1);
      if (r.grays) {
        // The table was sized by the first band. A later band with more levels is held to the last
        // entry, so value 5 with a 4-level table is stored as 3.
        out[x] = static_cast<uint8_t>(std::min(v, r.grays - 1));
      } else { // a colour result: the grey as blue, green and red
        // In a colour result the value is scaled by the band's own level count, not by a table.
        const auto g = static_cast<uint8_t>(table_grey(v, grays));
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
      }
    }
  }
}

} // namespace

std::vector<uint8_t> copy_page(const NefoImage& page, int mode, double gamma) {
  const int width = page.get_width();
  const int height = page.get_height();
  // Must come before the band size is computed, which divides by the width.
  if (width <= 0 || height <= 0) G_THROW("Could not open the clipboard");
  // A width of 2000 gives bands of 250 rows. Widths above kBandPixels would give 0 and the loop
  // would never advance, hence the minimum of 1.
  const int band_rows = std::max(1, kBandPixels / width);
  Result result;
  for (int y = 0; y < height; y += band_rows) {
    const GRect rect(0, y, width, std::min(band_rows, height - y));
    GP<GPixmap> pixmap;
    GP<GBitmap> bitmap;
    // A grey result takes bitmaps only.
    if (!(result.made() && result.grays)) {
      if (mode == Color)
        pixmap = page.get_pixmap(rect, 1, gamma);
      else if (mode == Background)
        pixmap = page.get_bg_pixmap(rect, 1, gamma);
      else if (mode == Foreground)
        pixmap = page.get_fg_pixmap(rect, 1, gamma);
    }
    // Color falls back to a bitmap when there is no pixmap, also once the result is grey.
    // Background and Foreground have no fallback.
    if (!pixmap && (mode == Color || mode == BlackAndWhite)) bitmap = page.get_bitmap(rect, 1, 4);
    // Nothing is allocated here if no format is chosen yet; make fills the whole block later, so
    // bands skipped earlier come out white too.
    if (!pixmap && !bitmap) continue; // the band stays white
    if (!result.made()) {
      if (pixmap)
        make_colour(result, width, height, page.get_dpi());
      else
        make_grey(result, width, height, std::max(2, bitmap->get_grays()));
    }
    if (pixmap)
      put_pixmap(result, *pixmap, y);
    else
      put_bitmap(result, *bitmap, y);
  }
  if (!result.made()) G_THROW("No data to copy in to Clipboard");
  // The block is a member of a local, which a plain return would copy; the move hands over the
  // buffer.
  return std::move(result.block);
}

} // namespace page_copy
