/*
 * Copies the decoder's pixels into Qt images, reversing the row order and turning gray levels into
 * colours through a table built once per bitmap.
 */
#include "ScreenImage.h"

#include <vector>

QImage image_from_pixmap(const GPixmap& pixmap) {
  const int w = pixmap.columns(), h = pixmap.rows();
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const GPixel* row = pixmap[h - 1 - y];
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) out[x] = qRgb(row[x].r, row[x].g, row[x].b);
  }
  return image;
}

QImage image_from_bitmap(const GBitmap& bitmap) {
  const int w = bitmap.columns(), h = bitmap.rows();
  // At least two levels, or the division by grays - 1 would be by zero.
  const int grays = bitmap.get_grays() < 2 ? 2 : bitmap.get_grays();
  std::vector<QRgb> table(grays);
  for (int i = 0; i < grays; ++i) {
    // Rounded to nearest, as `nefo render` writes gray levels.
    const int levels = grays - 1;
    // With 3 grays, level 1 gives 255 - (255 + 1) / 2 = 127.
    const int grey = 255 - (i * 255 + levels / 2) / levels;
    table[i] = qRgb(grey, grey, grey);
  }
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = bitmap[h - 1 - y];
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) out[x] = table[row[x] < grays ? row[x] : grays - 1];
  }
  return image;
}
