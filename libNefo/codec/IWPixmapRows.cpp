#include "codec/IWPixmapRows.h"

#include "codec/IWPixmap.h"
#include "core/GException.h"

#include <algorithm>

IWPixmapRows::IWPixmapRows(const IWPixmap& image, int subsample, const GRect& area, Buffers buffers)
    : rect(area) {
  if (!image.luma_map) G_THROW("(IWPixmap::get_pixmap) The image has no data");
  image.luma_map->check_rect(subsample, rect);
  auto buffer = [&](int slot) -> IWWorkBuffer& {
    return buffers == Buffers::own ? own[slot] : IWWorkBuffer::local(slot);
  };
  luma = image.luma_map->reconstruct(subsample, rect, false, buffer(0), luma_stride);
  color = image.chroma_delay >= 0 && image.cb_map && image.cr_map;
  if (!color) return;
  // Chrominance without its finest level repeats each sample of the image
  // at half resolution over 2 x 2 pixels: reconstructing the whole image at
  // half resolution gives the same samples for a quarter of the work and
  // memory. (A part of the image is reconstructed as the full resolution
  // one, whose edges differ.)
  half_chroma = image.chroma_half && subsample == 1 && rect.xmin == 0 && rect.ymin == 0 &&
                rect.xmax == image.get_width() && rect.ymax == image.get_height();
  GRect chroma_rect = rect;
  int chroma_sub = subsample;
  if (half_chroma) {
    chroma_sub = 2;
    chroma_rect = GRect(rect.xmin / 2, rect.ymin / 2, (rect.xmax + 1) / 2 - rect.xmin / 2,
                        (rect.ymax + 1) / 2 - rect.ymin / 2);
  }
  const bool fast = image.chroma_half && !half_chroma;
  cb = image.cb_map->reconstruct(chroma_sub, chroma_rect, fast, buffer(1), cb_stride);
  cr = image.cr_map->reconstruct(chroma_sub, chroma_rect, fast, buffer(2), cr_stride);
}

void IWPixmapRows::convert(int y, unsigned char* out, iw_color_row::Order order) const {
  iw_color_row::Samples row;
  row.luma = luma + static_cast<long>(y) * luma_stride;
  if (color) {
    const int cy = half_chroma ? y >> 1 : y;
    row.cb = cb + static_cast<long>(cy) * cb_stride;
    row.cr = cr + static_cast<long>(cy) * cr_stride;
    row.half_chroma = half_chroma;
  }
  iw_color_row::convert(row, rect.width(), out, order);
}

void IWPixmapRows::rgb_row(int y, unsigned char* out) const {
  convert(y, out, iw_color_row::Order::rgb);
}

void IWPixmapRows::pixel_row(int y, GPixel* out) const {
  static_assert(sizeof(GPixel) == 3);
  convert(y, reinterpret_cast<unsigned char*>(out), iw_color_row::Order::bgr);
}
