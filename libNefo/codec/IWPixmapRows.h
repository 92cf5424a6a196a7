// The pixels of a rectangle of a wavelet image, row by row: each component
// is reconstructed once, and rows are converted to colours when asked for,
// so that a caller can write them out without a pixmap of the whole.
#pragma once

#include "codec/IWColorRow.h"
#include "codec/IWMap.h"
#include "image/GPixmap.h"
#include "image/GRect.h"

class IWPixmap;

class IWPixmapRows {
public:
  // Where the reconstructed samples live: the calling thread's buffers (for
  // rows read before that thread renders again), or buffers of this object.
  enum class Buffers { thread, own };

  // Rectangle `rect` (in pixels of the image reduced by subsample: 1, 2, 4,
  // 8, 16 or 32) of a decoded image; throws the errors of IWMap::image for
  // unusable arguments.
  IWPixmapRows(const IWPixmap& image, int subsample, const GRect& rect, Buffers buffers);
  IWPixmapRows(const IWPixmapRows&) = delete;
  IWPixmapRows& operator=(const IWPixmapRows&) = delete;

  int width() const { return rect.width(); }
  int height() const { return rect.height(); }

  // Row y of the rectangle (0 is its row at rect.ymin) as red, green, blue
  // bytes.
  void rgb_row(int y, unsigned char* out) const;
  // The same row as pixels.
  void pixel_row(int y, GPixel* out) const;

private:
  void convert(int y, unsigned char* out, iw_color_row::Order order) const;

  GRect rect;
  bool color = false;
  // Chrominance reconstructed at half resolution (only for the whole
  // image, so that sample (x / 2, y / 2) covers pixel (x, y)).
  bool half_chroma = false;
  const short* luma = nullptr;
  const short* cb = nullptr;
  const short* cr = nullptr;
  int luma_stride = 0, cb_stride = 0, cr_stride = 0;
  IWWorkBuffer own[3];
};
