// 24-bit colour images: reduction, gamma correction, colour stencilling
// through a gray mask and ordered dithering for palette displays.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GRect.h"

#include <memory>

class GBitmap;

// One pixel, stored blue, green, red.
struct GPixel {
  unsigned char b = 0;
  unsigned char g = 0;
  unsigned char r = 0;
  bool operator==(const GPixel& o) const { return b == o.b && g == o.g && r == o.r; }
  bool operator!=(const GPixel& o) const { return !(*this == o); }

  static const GPixel WHITE;
  static const GPixel BLACK;
};

// Row r (0 = bottom row) starts at pixel r * columns; there is no border.
class GPixmap : public GPEnabled {
public:
  GPixmap() = default;
  // Sizes are 0..65535 ("(GPixmap::init) Illegal size" otherwise).
  GPixmap(int rows, int columns, const GPixel* filler = nullptr);
  GPixmap(const GPixmap&) = delete;
  GPixmap& operator=(const GPixmap&) = delete;
  ~GPixmap() override;

  // Drops the old pixels; the new ones are set to *filler when given,
  // otherwise left undefined.
  void init(int rows, int columns, const GPixel* filler = nullptr);
  // A copy of the part of `source` that `rect` covers: pixel (x, y) is source
  // pixel (rect.xmin + x, rect.ymin + y); pixels outside the source are not set.
  void init(const GPixmap& source, const GRect& rect);
  // A copy of the whole of `source`.
  void init(const GPixmap& source);

  int rows() const { return nrows; }
  int columns() const { return ncolumns; }
  int rowsize() const { return ncolumns; }

  // Writable access makes borrowed pixels owned first.
  GPixel* operator[](int row) {
    if (!owned && pixels) make_owned();
    return pixels + static_cast<long>(row) * ncolumns;
  }
  const GPixel* operator[](int row) const { return pixels + static_cast<long>(row) * ncolumns; }

  // Makes this pixmap show `data` (rows * columns pixels, owned by the
  // caller, which must outlive every read through this pixmap).
  void borrow_data(GPixel* data, int rows, int columns);

  // Replaces every byte through the gamma table of `gamma` (0.1..10; nothing
  // happens when it is 1 within 0.001).
  void color_correct(double gamma);
  // Fills table[0..255] for the correction factor `gamma`; throws
  // "(GPixmap::color_correct) Illegal parameter" outside 0.1..10.
  static void gamma_table(double gamma, unsigned char table[256]);

  // Ordered dithering to a 6x6x6 palette and to 5 bits per channel;
  // (xmin, ymin) is the position of pixel (0, 0) on the screen.
  void ordered_666_dither(int xmin = 0, int ymin = 0);
  void ordered_32k_dither(int xmin = 0, int ymin = 0);

  // This pixmap becomes `source` reduced by `factor` by box averaging,
  // limited to `rect` (given in reduced pixels) when not null.
  void downsample(const GPixmap* source, int factor, const GRect* rect = nullptr);
  // The same for a reduction by 4/3.
  void downsample43(const GPixmap* source, const GRect* rect = nullptr);

  // Paints `foreground` through the gray `mask` onto this pixmap. Each
  // foreground pixel covers foreground_reduction^2 pixels of this pixmap's
  // space; this pixmap's pixel (0, 0) sits at (foreground_rect.xmin,
  // foreground_rect.ymin) of that space (at (0, 0) without a rectangle).
  void stencil(const GBitmap* mask, const GPixmap* foreground, int foreground_reduction,
               const GRect* foreground_rect, double gamma);

private:
  void make_owned();

  int nrows = 0;
  int ncolumns = 0;
  GPixel* pixels = nullptr;
  std::unique_ptr<GPixel[]> store;
  bool owned = true;
};
