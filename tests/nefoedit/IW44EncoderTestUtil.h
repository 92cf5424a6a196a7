// Helpers of the wavelet encoder tests: synthetic images, decoding of
// payloads and files with our decoder, and fidelity measures.
#pragma once

#include "codec/IWPixmap.h"
#include "core/GException.h"
#include "image/GPixmap.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "iw44/IW44Encoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace iw44_test {

// A colour picture with smooth gradients, edges and some texture; the same
// for the same arguments.
inline GP<GPixmap> make_picture(int w, int h, unsigned seed = 1) {
  GP<GPixmap> pm = new GPixmap(h, w);
  uint32_t state = seed * 2654435761u + 12345u;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>((state >> 24) & 15) - 8;
      GPixel& p = (*pm)[y][x];
      const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 3) * (y - h / 3) < (w * h) / 10;
      p.r = static_cast<unsigned char>(std::clamp(40 + 180 * x / std::max(1, w) + noise, 0, 255));
      p.g = static_cast<unsigned char>(std::clamp((disc ? 200 : 60) + noise, 0, 255));
      p.b = static_cast<unsigned char>(
          std::clamp(30 + 200 * y / std::max(1, h) + (x % 16 < 8 ? 10 : -10), 0, 255));
    }
  return pm;
}

inline GP<IWPixmap> decode_chunks(const std::vector<IW44Encoder::Chunk>& chunks, size_t count) {
  GP<IWPixmap> image = new IWPixmap;
  for (size_t i = 0; i < count && i < chunks.size(); i++) {
    MemoryByteStream mem(chunks[i].data(), static_cast<int>(chunks[i].size()));
    image->decode_chunk(mem);
  }
  return image;
}

inline GP<IWPixmap> decode_chunks(const std::vector<IW44Encoder::Chunk>& chunks) {
  return decode_chunks(chunks, chunks.size());
}

// Every image chunk of a FORM:PM44 or FORM:BM44 file; `kind` gets the FORM's
// secondary id.
inline GP<IWPixmap> decode_file(const std::vector<unsigned char>& data, std::string* kind) {
  MemoryByteStream mem(data.data(), static_cast<int>(data.size()));
  IFFByteStream iff(mem);
  GString id;
  if (!iff.get_chunk(id)) G_THROW("EOF");
  if (kind) *kind = id.c_str();
  GP<IWPixmap> image = new IWPixmap;
  for (;;) {
    const int depth = iff.depth();
    const int size = iff.get_chunk(id);
    if (iff.depth() == depth || size == 0) break;
    if (id == "PM44" || id == "BM44") image->decode_chunk(iff);
    iff.close_chunk();
  }
  return image;
}

struct Diff {
  int max_error = 0;
  double psnr = 0; // over all three channels
  double luma_psnr = 0;
};

inline double to_psnr(double se, double n) {
  return se <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / se);
}

inline Diff compare(const GPixmap& a, const GPixmap& b) {
  Diff d;
  double se = 0, lse = 0;
  for (int y = 0; y < a.rows(); y++)
    for (int x = 0; x < a.columns(); x++) {
      const GPixel p = a[y][x], q = b[y][x];
      const int e[3] = {p.r - q.r, p.g - q.g, p.b - q.b};
      for (int v : e) {
        d.max_error = std::max(d.max_error, std::abs(v));
        se += v * v;
      }
      const double l = 0.299 * e[0] + 0.587 * e[1] + 0.114 * e[2];
      lse += l * l;
    }
  const double n = static_cast<double>(a.rows()) * a.columns();
  d.psnr = to_psnr(se, 3 * n);
  d.luma_psnr = to_psnr(lse, n);
  return d;
}

} // namespace iw44_test
