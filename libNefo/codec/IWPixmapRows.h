// The pixels of a rectangle of a wavelet image, row by row: each component
// is reconstructed once, and rows are converted to colours when asked for,
// so that a caller can write them out without a pixmap of the whole.
#pragma once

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
  template <int R, int G, int B> void convert(int y, unsigned char* out) const;

  GRect rect;
  bool color = false;
  // Chrominance reconstructed at half resolution, each sample covering
  // 2 x 2 pixels; `chroma_x`, `chroma_y` are rect's corner in its samples.
  bool half_chroma = false;
  int chroma_x = 0, chroma_y = 0;
  const short* luma = nullptr;
  const short* cb = nullptr;
  const short* cr = nullptr;
  int luma_stride = 0, cb_stride = 0, cr_stride = 0;
  IWWorkBuffer own[3];
};
