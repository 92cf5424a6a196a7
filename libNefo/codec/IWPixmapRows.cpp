#include "codec/IWPixmapRows.h"

#include "codec/IWPixmap.h"
#include "core/GException.h"

#include <algorithm>

namespace {

inline unsigned char clamp255(int v) {
  return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

} // namespace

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
    chroma_x = rect.xmin & 1;
    chroma_y = rect.ymin & 1;
  }
  const bool fast = image.chroma_half && !half_chroma;
  cb = image.cb_map->reconstruct(chroma_sub, chroma_rect, fast, buffer(1), cb_stride);
  cr = image.cr_map->reconstruct(chroma_sub, chroma_rect, fast, buffer(2), cr_stride);
}

namespace {

// IWMap::to_byte without branches, so that loops of it vectorise.
inline int sample_byte(int v) {
  return std::clamp((v + 32) >> 6, -128, 127);
}

// Pixels are converted in runs of this many, through small arrays of
// samples the compiler can keep in vector registers.
constexpr int RUN = 256;

} // namespace

template <int R, int G, int B> void IWPixmapRows::convert(int y, unsigned char* out) const {
  const int n = rect.width();
  const short* l = luma + static_cast<long>(y) * luma_stride;
  if (!color) {
    for (int x = 0; x < n; x++, out += 3) {
      const unsigned char v = static_cast<unsigned char>(127 - sample_byte(l[x]));
      out[R] = out[G] = out[B] = v;
    }
    return;
  }
  const int cy = half_chroma ? (y + chroma_y) >> 1 : y;
  const short* cb_row = cb + static_cast<long>(cy) * cb_stride;
  const short* cr_row = cr + static_cast<long>(cy) * cr_stride;
  int bv[RUN], rv[RUN];
  for (int x0 = 0; x0 < n; x0 += RUN) {
    const int m = std::min(RUN, n - x0);
    if (half_chroma) {
      for (int i = 0; i < m; i++) {
        const int cx = (x0 + i + chroma_x) >> 1;
        bv[i] = cb_row[cx];
        rv[i] = cr_row[cx];
      }
    } else {
      for (int i = 0; i < m; i++) {
        bv[i] = cb_row[x0 + i];
        rv[i] = cr_row[x0 + i];
      }
    }
    // The colours of the run in three arrays (this loop vectorises), then
    // interleaved into the pixels.
    unsigned char rs[RUN], gs[RUN], bs[RUN];
    const short* lr = l + x0;
    for (int i = 0; i < m; i++) {
      const int yy = sample_byte(lr[i]);
      const int b = sample_byte(bv[i]);
      const int r = sample_byte(rv[i]);
      const int t1 = b >> 2;
      const int t2 = r + (r >> 1);
      const int t3 = yy + 128 - t1;
      rs[i] = clamp255(yy + 128 + t2);
      gs[i] = clamp255(t3 - (t2 >> 1));
      bs[i] = clamp255(t3 + 2 * b);
    }
    unsigned char* p = out + 3 * x0;
    for (int i = 0; i < m; i++, p += 3) {
      p[R] = rs[i];
      p[G] = gs[i];
      p[B] = bs[i];
    }
  }
}

void IWPixmapRows::rgb_row(int y, unsigned char* out) const {
  convert<0, 1, 2>(y, out);
}

void IWPixmapRows::pixel_row(int y, GPixel* out) const {
  static_assert(sizeof(GPixel) == 3);
  convert<2, 1, 0>(y, reinterpret_cast<unsigned char*>(out));
}
