/*
 * Decodes a wavelet image from numbered chunks and renders it. The first chunk carries the size
 * and creates a coefficient map and a slice decoder for each component; later chunks must arrive
 * in serial order and refine those same maps. A gray image has neither chrominance maps nor
 * chrominance decoders. Rendering needs no slice decoder, so it still works after close_codec.
 */
#include "codec/IWPixmap.h"

#include "codec/IWCodec.h"
#include "codec/IWMap.h"
#include "codec/IWPixmapRows.h"
#include "codec/ZPCodec.h"
#include "core/GException.h"
#include "io/ByteStream.h"

#include <algorithm>

// Defined here, like the destructor, because unique_ptr needs the complete IWMap and IWCodec
// types, which the header only declares.
IWPixmap::IWPixmap() = default;

IWPixmap::~IWPixmap() = default;

int IWPixmap::get_width() const {
  return luma_map ? luma_map->get_width() : 0;
}

int IWPixmap::get_height() const {
  return luma_map ? luma_map->get_height() : 0;
}

void IWPixmap::set_size_check(std::function<void(int width, int height)> check) {
  size_check = std::move(check);
}

void IWPixmap::close_codec() {
  luma_codec.reset();
  cb_codec.reset();
  cr_codec.reset();
}

int IWPixmap::decode_chunk(ByteStream& chunk) {
  // With no decoder open the counters restart, so only a chunk with serial 0 is accepted. The old
  // maps stay until its header has been read and the new ones are built.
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
    // A set top bit means gray: the delay of -1 overrides the one read above and keeps the
    // chrominance maps from being made.
    if (major & 0x80) delay = -1;
    if (size_check) size_check(width, height);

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
    // The old decoders go before the maps they were built on. Moving the unique_ptrs leaves each
    // new map at its address, so the new decoders still refer to it.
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
    // Chrominance joins late: with a delay of 10, slices 0 to 9 carry luma only and slice 10 is
    // the first with all three components.
    if (cb_codec && chroma_delay <= slices_done) {
      // Separate statements fix the reading order, Cb before Cr; within one expression the
      // compiler could choose either.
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

GP<IWPixmap> IWPixmap::snapshot() const {
  GP<IWPixmap> copy = new IWPixmap();
  copy->chroma_delay = chroma_delay;
  copy->chroma_half = chroma_half;
  copy->slices_done = slices_done;
  copy->chunks_done = chunks_done;
  if (luma_map) copy->luma_map = luma_map->clone();
  if (cb_map) copy->cb_map = cb_map->clone();
  if (cr_map) copy->cr_map = cr_map->clone();
  return copy;
}

GP<GPixmap> IWPixmap::get_pixmap() const {
  if (!luma_map) return nullptr;
  return render(nullptr, GRect(0, 0, get_width(), get_height()));
}

GP<GPixmap> IWPixmap::get_pixmap(int subsample, const GRect& rect) const {
  if (!luma_map) return nullptr;
  luma_map->check_rect(subsample, rect);
  return render(&subsample, rect);
}

void IWPixmap::check_rect(int subsample, const GRect& rect) const {
  if (luma_map) luma_map->check_rect(subsample, rect);
}

GP<GPixmap> IWPixmap::render(const int* subsample, const GRect& rect) const {
  const int rows = std::max(rect.height(), 0), columns = std::max(rect.width(), 0);
  GP<GPixmap> pm = new GPixmap(rows, columns);
  // For the whole image (null subsample) an empty size gives an empty pixmap, where check_rect
  // would throw. Other rectangles are checked again by IWPixmapRows.
  if (rows == 0 || columns == 0) {
    if (subsample) luma_map->check_rect(*subsample, rect);
    return pm;
  }
  // Declared before pixels so that it is destroyed after it: the row pointers lead into the
  // buffers it trims.
  IWWorkBuffer::Release release;
  const IWPixmapRows pixels(*this, subsample ? *subsample : 1, rect, IWPixmapRows::Buffers::thread);
  for (int y = 0; y < rows; y++) pixels.pixel_row(y, (*pm)[y]);
  return pm;
}
