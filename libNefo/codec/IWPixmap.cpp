#include "codec/IWPixmap.h"

#include "codec/IWCodec.h"
#include "codec/IWMap.h"
#include "codec/ZPCodec.h"
#include "core/GException.h"
#include "io/ByteStream.h"

#include <algorithm>

IWPixmap::IWPixmap() = default;

IWPixmap::~IWPixmap() = default;

int IWPixmap::get_width() const {
  return luma_map ? luma_map->get_width() : 0;
}

int IWPixmap::get_height() const {
  return luma_map ? luma_map->get_height() : 0;
}

void IWPixmap::close_codec() {
  luma_codec.reset();
  cb_codec.reset();
  cr_codec.reset();
}

int IWPixmap::decode_chunk(ByteStream& chunk) {
  if (!luma_codec) {
    slices_done = 0;
    chunks_done = 0;
  }
  unsigned char primary[2];
  if (chunk.readall(primary, 2) < 2) G_THROW("(IWPixmap::decode_chunk) Cannot read primary header");
  const int serial = primary[0];
  if (serial != chunks_done)
    G_THROW("(IWPixmap::decode_chunk) Chunk does not bear expected serial number");
  const int target = slices_done + primary[1];

  if (serial == 0) {
    unsigned char secondary[2];
    if (chunk.readall(secondary, 2) < 2)
      G_THROW("(IWPixmap::decode_chunk) Cannot read secondary header");
    const int major = secondary[0], minor = secondary[1];
    if ((major & 0x7F) != 1)
      G_THROW("(IWPixmap::decode_chunk) File has been compressed with an incompatible IWCodec");
    if (minor > 2)
      G_THROW("(IWPixmap::decode_chunk) File has been compressed with a more recent IWCodec");
    unsigned char tertiary[5];
    const int tsize = minor >= 2 ? 5 : 4;
    if (chunk.readall(tertiary, tsize) < tsize)
      G_THROW("(IWBitmap::decode_chunk) Cannot read tertiary header");
    const int width = (tertiary[0] << 8) | tertiary[1];
    const int height = (tertiary[2] << 8) | tertiary[3];
    int delay = 0;
    bool half = false;
    if (minor >= 2) {
      delay = tertiary[4] & 0x7F;
      half = (tertiary[4] & 0x80) == 0;
    }
    if (major & 0x80) delay = -1;

    // Build the new components completely before replacing anything, so a
    // failure (size beyond the limits) leaves the image as it was.
    auto luma = std::make_unique<IWMap>(width, height);
    std::unique_ptr<IWMap> cb, cr;
    if (delay >= 0) {
      cb = std::make_unique<IWMap>(width, height);
      cr = std::make_unique<IWMap>(width, height);
    }
    auto luma_c = std::make_unique<IWCodec>(*luma);
    std::unique_ptr<IWCodec> cb_c, cr_c;
    if (cb) {
      cb_c = std::make_unique<IWCodec>(*cb);
      cr_c = std::make_unique<IWCodec>(*cr);
    }
    close_codec();
    luma_map = std::move(luma);
    cb_map = std::move(cb);
    cr_map = std::move(cr);
    luma_codec = std::move(luma_c);
    cb_codec = std::move(cb_c);
    cr_codec = std::move(cr_c);
    chroma_delay = delay;
    chroma_half = half;
  }
  if (!luma_codec) G_THROW("(IWPixmap::decode_chunk) Chunk does not bear expected serial number");

  ZPCodec zp(chunk, false);
  while (slices_done < target) {
    int flag = luma_codec->code_slice(zp);
    if (cb_codec && chroma_delay <= slices_done) {
      const int fb = cb_codec->code_slice(zp);
      const int fr = cr_codec->code_slice(zp);
      flag |= fb | fr;
    }
    slices_done += 1;
    if (!flag) break;
  }
  chunks_done += 1;
  return target;
}

namespace {

inline unsigned char clamp255(int v) {
  return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

} // namespace

GP<GPixmap> IWPixmap::get_pixmap() const {
  if (!luma_map) return nullptr;
  return render(nullptr, GRect(0, 0, get_width(), get_height()));
}

GP<GPixmap> IWPixmap::get_pixmap(int subsample, const GRect& rect) const {
  if (!luma_map) return nullptr;
  luma_map->check_rect(subsample, rect);
  return render(&subsample, rect);
}

GP<GPixmap> IWPixmap::render(const int* subsample, const GRect& rect) const {
  GP<GPixmap> pm = new GPixmap(std::max(rect.height(), 0), std::max(rect.width(), 0));
  const int columns = pm->columns();
  if (pm->rows() == 0 && !subsample) return pm;
  // Components go to the three bytes of each pixel: y to b, cb to g, cr to r.
  GPixel* base = pm->rows() > 0 ? (*pm)[0] : nullptr;
  auto reconstruct = [&](const IWMap& map, unsigned char GPixel::*byte, bool fast) {
    signed char* out = base ? reinterpret_cast<signed char*>(&(base->*byte)) : nullptr;
    if (subsample)
      map.image(*subsample, rect, out, 3 * columns, 3, fast);
    else
      map.image(out, 3 * columns, 3, fast);
  };
  reconstruct(*luma_map, &GPixel::b, false);
  const bool color = chroma_delay >= 0 && cb_map && cr_map;
  if (color) {
    reconstruct(*cb_map, &GPixel::g, chroma_half);
    reconstruct(*cr_map, &GPixel::r, chroma_half);
  }
  for (int y = 0; y < pm->rows(); y++) {
    GPixel* row = (*pm)[y];
    for (int x = 0; x < columns; x++) {
      GPixel& p = row[x];
      const int yy = static_cast<signed char>(p.b);
      if (color) {
        const int cb = static_cast<signed char>(p.g);
        const int cr = static_cast<signed char>(p.r);
        const int t1 = cb >> 2;
        const int t2 = cr + (cr >> 1);
        const int t3 = yy + 128 - t1;
        p.r = clamp255(yy + 128 + t2);
        p.g = clamp255(t3 - (t2 >> 1));
        p.b = clamp255(t3 + 2 * cb);
      } else {
        const unsigned char v = static_cast<unsigned char>(127 - yy);
        p.r = p.g = p.b = v;
      }
    }
  }
  return pm;
}
