// Decodes the wavelet chunks of the input into one image and renders it at a
// few reductions. The input is either an IFF file (FORM:PM44, FORM:BM44 or a
// page whose BG44 chunks are taken) or a list of chunk payloads, each
// preceded by its 16-bit big-endian length.
#include "codec/IWPixmap.h"
#include "core/GException.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Chunk = std::vector<uint8_t>;

std::vector<Chunk> iff_chunks(const uint8_t* data, size_t size) {
  std::vector<Chunk> chunks;
  try {
    MemoryByteStream mem(data, static_cast<int>(size));
    IFFByteStream iff(mem);
    GString id;
    if (!iff.get_chunk(id)) return chunks;
    for (int n = 0; n < 1000; n++) {
      const int depth = iff.depth();
      const int length = iff.get_chunk(id);
      if (iff.depth() == depth || length == 0) break;
      if (id == "PM44" || id == "BM44" || id == "BG44") {
        Chunk c(static_cast<size_t>(length));
        c.resize(static_cast<size_t>(iff.readall(c.data(), length)));
        chunks.push_back(std::move(c));
      }
      iff.close_chunk();
    }
  } catch (const GException&) {
  }
  return chunks;
}

std::vector<Chunk> framed_chunks(const uint8_t* data, size_t size) {
  std::vector<Chunk> chunks;
  size_t pos = 0;
  while (pos + 2 <= size) {
    size_t n = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (n > size - pos) n = size - pos;
    chunks.emplace_back(data + pos, data + pos + n);
    pos += n;
  }
  return chunks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const bool iff = size >= 4 && (!std::memcmp(data, "ZANT", 4) || !std::memcmp(data, "FORM", 4));
  const std::vector<Chunk> chunks = iff ? iff_chunks(data, size) : framed_chunks(data, size);
  // Decoding time grows with the image area times the slices; keep the
  // images small enough for the time limit.
  for (const Chunk& c : chunks)
    if (c.size() >= 8 && c[0] == 0) {
      const long long w = (c[4] << 8) | c[5], h = (c[6] << 8) | c[7];
      if (w * h > (1 << 16)) return 0;
    }

  GP<IWPixmap> image = new IWPixmap;
  for (const Chunk& c : chunks) {
    try {
      MemoryByteStream in(c.data(), static_cast<int>(c.size()));
      image->decode_chunk(in);
    } catch (const GException&) {
    }
  }
  const int w = image->get_width(), h = image->get_height();
  if (w <= 0 || h <= 0) return 0;
  try {
    for (int subsample : {1, 4, 32}) {
      const int rw = (w + subsample - 1) / subsample, rh = (h + subsample - 1) / subsample;
      // The whole reduced image (at full size below), and a part away from
      // the corner.
      if (subsample > 1) {
        GP<GPixmap> whole = image->get_pixmap(subsample, GRect(0, 0, rw, rh));
        if (whole->columns() != rw || whole->rows() != rh) __builtin_trap();
      }
      GRect part(rw / 3, rh / 4, (rw + 1) / 2, (rh + 2) / 3);
      if (!part.isempty()) {
        GP<GPixmap> pm = image->get_pixmap(subsample, part);
        if (pm->columns() != part.width() || pm->rows() != part.height()) __builtin_trap();
      }
    }
    GP<GPixmap> full = image->get_pixmap();
    if (full->columns() != w || full->rows() != h) __builtin_trap();
  } catch (const GException&) {
  }
  return 0;
}
