#include "iw44/IW44Encoder.h"

#include "codec/IWMap.h"
#include "codec/ZPCodec.h"
#include "core/GException.h"
#include "core/GLimits.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "iw44/IWComponentEncoder.h"
#include "iw44/IWForwardTransform.h"
#include "iw44/IWMaskFill.h"
#include "pixel/PixelImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The components of an image, each value 64 times its signed byte value,
// row 0 first as the decoder writes them.
struct Planes {
  int w = 0, h = 0;
  bool gray = false;
  std::vector<int> y, cb, cr;
  std::vector<uint8_t> hidden;
  bool any_hidden = false;
};

void check_size(int w, int h) {
  if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF)
    G_THROW("(IW44Encoder) Image size is not supported");
}

Planes make_planes(int w, int h, bool gray) {
  check_size(w, h);
  // The largest working set: three int planes, the blocked transform buffer
  // and the coefficients of three components.
  g_check_allocation(static_cast<long long>(w) * h * (gray ? 1 : 3) * 10);
  Planes p;
  p.w = w;
  p.h = h;
  p.gray = gray;
  const size_t n = static_cast<size_t>(w) * h;
  p.y.resize(n);
  if (!gray) {
    p.cb.resize(n);
    p.cr.resize(n);
  }
  return p;
}

// The inverse of the decoder's conversion (red = Y + 1.5 cr, green = Y - cb/4
// - 3 cr/4, blue = Y + 7 cb/4, Y = y + 128); grey images carry 127 - Y.
void put_rgb(Planes& p, size_t i, int r, int g, int b) {
  const double Y = (7.0 * r + 14.0 * g + 2.0 * b) / 23.0;
  if (p.gray) {
    p.y[i] = static_cast<int>(std::lround((127.0 - Y) * 64.0));
    return;
  }
  p.y[i] = static_cast<int>(std::lround((Y - 128.0) * 64.0));
  p.cb[i] = static_cast<int>(std::lround(std::clamp((b - Y) / 1.75, -128.0, 127.0) * 64.0));
  p.cr[i] = static_cast<int>(std::lround(std::clamp((r - Y) / 1.5, -128.0, 127.0) * 64.0));
}

void set_mask(Planes& p, const GBitmap* mask) {
  if (!mask) return;
  if (mask->rows() != p.h || mask->columns() != p.w)
    G_THROW("(IW44Encoder) Mask size does not match the image");
  p.hidden.assign(static_cast<size_t>(p.w) * p.h, 0);
  for (int r = 0; r < p.h; r++) {
    const unsigned char* row = (*mask)[r];
    for (int c = 0; c < p.w; c++)
      if (row[c]) {
        p.hidden[static_cast<size_t>(r) * p.w + c] = 1;
        p.any_hidden = true;
      }
  }
}

void check_settings(const IW44EncoderSettings& s) {
  bool ok = s.quality >= 20 && s.quality <= 100 && s.minor >= 0 && s.minor <= 2 &&
            s.chroma_delay >= -1 && s.chroma_delay <= 127 && s.target_bytes >= 0 &&
            s.chunk_slices.size() <= 255;
  for (int n : s.chunk_slices) ok = ok && n >= 1 && n <= 255;
  if (!ok) G_THROW("(IW44Encoder) Illegal settings");
}

// Slices of each chunk: the chunk boundaries asked for, or those of the
// quality; no chunk holds more than 255 slices.
std::vector<int> plan_chunks(const IW44EncoderSettings& s) {
  if (!s.chunk_slices.empty()) return s.chunk_slices;
  const int total = IW44EncoderSettings::slices_for_quality(s.quality);
  std::vector<int> chunks;
  int done = 0;
  for (int end : {74, 89, 99}) {
    if (done >= total) break;
    const int e = std::min(end, total);
    chunks.push_back(e - done);
    done = e;
  }
  while (done < total) {
    const int n = std::min(255, total - done);
    chunks.push_back(n);
    done += n;
  }
  return chunks;
}

struct Layout {
  bool gray = false, half = false;
  int delay = 0, minor = 2;
};

struct Coefficients {
  std::vector<short> y, cb, cr;
};

// Codes the slices of `plan`, at most `limit` of them in all (stopping
// earlier when the components have nothing more to code). `sizes` receives
// the estimated bytes of the payloads after each slice; coding stops once
// that estimate passes `stop_above` (when above 0). With `last_blocks` at 0
// or more, the last slice gives new coefficients to that many blocks only.
std::vector<IW44Encoder::Chunk> code_slices(const Planes& p, const Layout& l,
                                            const Coefficients& coeffs,
                                            const std::vector<int>& plan, int limit,
                                            std::vector<long long>* sizes, long long stop_above = 0,
                                            int last_blocks = -1) {
  IWMap ymap(p.w, p.h);
  IWComponentEncoder yenc(ymap, coeffs.y);
  std::unique_ptr<IWMap> cbmap, crmap;
  std::unique_ptr<IWComponentEncoder> cbenc, crenc;
  if (!l.gray) {
    cbmap = std::make_unique<IWMap>(p.w, p.h);
    crmap = std::make_unique<IWMap>(p.w, p.h);
    cbenc = std::make_unique<IWComponentEncoder>(*cbmap, coeffs.cb);
    crenc = std::make_unique<IWComponentEncoder>(*crmap, coeffs.cr);
  }

  std::vector<IW44Encoder::Chunk> chunks;
  long long bytes = 0;
  int slices_done = 0;
  bool finished = false;
  for (size_t c = 0; c < plan.size() && !finished && slices_done < limit; c++) {
    IW44Encoder::Chunk header;
    header.push_back(static_cast<uint8_t>(c));
    header.push_back(0); // slice count, known at the end
    if (c == 0) {
      header.push_back(l.gray ? 0x81 : 0x01);
      header.push_back(static_cast<uint8_t>(l.minor));
      header.push_back(static_cast<uint8_t>(p.w >> 8));
      header.push_back(static_cast<uint8_t>(p.w));
      header.push_back(static_cast<uint8_t>(p.h >> 8));
      header.push_back(static_cast<uint8_t>(p.h));
      if (l.minor >= 2)
        header.push_back(l.gray ? 0 : static_cast<uint8_t>((l.delay & 0x7F) | (l.half ? 0 : 0x80)));
    }
    MemoryByteStream data;
    int n = 0;
    {
      ZPCodec zp(data, true);
      while (n < plan[c] && slices_done < limit) {
        if (last_blocks >= 0 && slices_done == limit - 1) {
          yenc.hold_blocks_from(last_blocks);
          if (cbenc) cbenc->hold_blocks_from(last_blocks), crenc->hold_blocks_from(last_blocks);
        }
        int flag = yenc.encode_slice(zp);
        if (!l.gray && l.delay <= slices_done) {
          flag |= cbenc->encode_slice(zp);
          flag |= crenc->encode_slice(zp);
        }
        slices_done += 1;
        n += 1;
        // The coder holds back a few bytes: count them as written.
        if (sizes)
          sizes->push_back(bytes + static_cast<long long>(header.size()) + data.size() + 4);
        if (!flag || (stop_above > 0 && sizes && sizes->back() > stop_above)) {
          finished = true;
          break;
        }
      }
      zp.flush();
    }
    header[1] = static_cast<uint8_t>(n);
    GP<GCArray> coded = data.get_data();
    if (coded && coded->size() > 0)
      header.insert(header.end(), coded->data(), coded->data() + coded->size());
    bytes += static_cast<long long>(header.size());
    chunks.push_back(std::move(header));
  }
  return chunks;
}

long long total_size(const std::vector<IW44Encoder::Chunk>& chunks) {
  long long n = 0;
  for (const auto& c : chunks) n += static_cast<long long>(c.size());
  return n;
}

std::vector<IW44Encoder::Chunk> encode_planes(Planes& p, const IW44EncoderSettings& settings) {
  check_settings(settings);
  Layout l;
  l.gray = p.gray;
  l.minor = settings.minor;
  l.half = !l.gray && settings.minor >= 2 && settings.chroma == IW44EncoderSettings::Chroma::Half;
  if (!l.gray && settings.minor >= 2)
    l.delay = settings.chroma_delay >= 0 ? settings.chroma_delay : (l.half ? 10 : 0);

  if (p.any_hidden) {
    IWMaskFill::fill(p.y, p.w, p.h, p.hidden);
    if (!l.gray) {
      IWMaskFill::fill(p.cb, p.w, p.h, p.hidden);
      IWMaskFill::fill(p.cr, p.w, p.h, p.hidden);
    }
  }
  Coefficients coeffs;
  coeffs.y = IWForwardTransform::block_coefficients(p.y, p.w, p.h, false);
  if (!l.gray) {
    coeffs.cb = IWForwardTransform::block_coefficients(p.cb, p.w, p.h, l.half);
    coeffs.cr = IWForwardTransform::block_coefficients(p.cr, p.w, p.h, l.half);
  }

  const std::vector<int> plan = plan_chunks(settings);
  int total = 0;
  for (int n : plan) total += n;
  if (settings.target_bytes <= 0) return code_slices(p, l, coeffs, plan, total, nullptr);

  // A size target: a first pass measures the size after each slice, the
  // second codes the slices that fit (at least one), and gives up slices
  // while the exact size is still above the target.
  const auto passed = [&settings] {
    if (settings.on_pass) settings.on_pass();
  };
  std::vector<long long> sizes;
  std::vector<IW44Encoder::Chunk> chunks =
      code_slices(p, l, coeffs, plan, total, &sizes, settings.target_bytes);
  passed();
  if (sizes.back() <= settings.target_bytes && total_size(chunks) <= settings.target_bytes)
    return chunks;
  int limit = 1;
  while (limit < static_cast<int>(sizes.size()) && sizes[limit] <= settings.target_bytes) limit++;
  for (;;) {
    chunks = code_slices(p, l, coeffs, plan, limit, nullptr);
    passed();
    if (limit <= 1 || total_size(chunks) <= settings.target_bytes) break;
    limit--;
  }
  if (limit >= static_cast<int>(sizes.size()) || total_size(chunks) > settings.target_bytes)
    return chunks;
  // The budget left is filled by the next slice given to the first blocks
  // only: the most blocks that still fit, found by bisection. Each step codes
  // the picture again; the search ends once the payloads are within 0.2 %
  // of the target, which a large picture reaches in half the steps.
  const long long close_enough = settings.target_bytes / 500;
  int fits = 0, fails = IWMap(p.w, p.h).get_block_count() + 1;
  while (fails - fits > 1 && settings.target_bytes - total_size(chunks) > close_enough) {
    const int mid = (fits + fails) / 2;
    std::vector<IW44Encoder::Chunk> more =
        code_slices(p, l, coeffs, plan, limit + 1, nullptr, 0, mid);
    passed();
    if (total_size(more) <= settings.target_bytes) {
      fits = mid;
      chunks = std::move(more);
    } else {
      fails = mid;
    }
  }
  return chunks;
}

} // namespace

int IW44EncoderSettings::slices_for_quality(int quality) {
  const int q = std::clamp(quality, 20, 100);
  // Calibrated on photographs: 75 gives about the size of a good JPEG at its
  // usual setting (with a higher fidelity); 100 reaches the finest planes,
  // every pixel within a few levels.
  if (q <= 75) return 80 + (q - 20) * 26 / 55;
  return 106 + (q - 75) * 64 / 25;
}

IW44EncoderSettings IW44EncoderSettings::for_photo(int quality, int color_flags) {
  IW44EncoderSettings s;
  s.quality = std::clamp(quality, 20, 100);
  switch (color_flags) {
  case 1:
    s.chroma = Chroma::Full;
    break;
  case 2:
    s.chroma = Chroma::None;
    break;
  default:
    s.chroma = Chroma::Half;
    break;
  }
  return s;
}

std::vector<IW44Encoder::Chunk> IW44Encoder::encode(const GPixmap& image, const GBitmap* mask,
                                                    const IW44EncoderSettings& settings) {
  const bool gray = settings.chroma == IW44EncoderSettings::Chroma::None;
  Planes p = make_planes(image.columns(), image.rows(), gray);
  for (int r = 0; r < p.h; r++) {
    const GPixel* row = image[r];
    for (int c = 0; c < p.w; c++)
      put_rgb(p, static_cast<size_t>(r) * p.w + c, row[c].r, row[c].g, row[c].b);
  }
  set_mask(p, mask);
  return encode_planes(p, settings);
}

std::vector<IW44Encoder::Chunk> IW44Encoder::encode(const PixelImage& image, const GBitmap* mask,
                                                    const IW44EncoderSettings& settings) {
  const bool gray = image.is_grey() || settings.chroma == IW44EncoderSettings::Chroma::None;
  Planes p = make_planes(image.width(), image.height(), gray);
  uint8_t rgb[3];
  for (int r = 0; r < p.h; r++) {
    const int y = p.h - 1 - r; // picture rows are counted from the top
    for (int c = 0; c < p.w; c++) {
      image.get_rgb(c, y, rgb);
      put_rgb(p, static_cast<size_t>(r) * p.w + c, rgb[0], rgb[1], rgb[2]);
    }
  }
  set_mask(p, mask);
  return encode_planes(p, settings);
}

int IW44Encoder::search_passes(int width, int height) {
  const long long blocks = ((width + 31LL) / 32) * ((height + 31LL) / 32);
  int steps = 0;
  while ((1LL << steps) <= blocks) ++steps;
  return 3 + steps;
}

bool IW44Encoder::is_gray(const std::vector<Chunk>& chunks) {
  return !chunks.empty() && chunks[0].size() > 2 && (chunks[0][2] & 0x80) != 0;
}

void IW44Encoder::write_file(ByteStream& out, const std::vector<Chunk>& chunks) {
  if (chunks.empty()) G_THROW("(IW44Encoder) Nothing to write");
  const bool gray = is_gray(chunks);
  IFFByteStream iff(out);
  iff.put_chunk(gray ? "FORM:BM44" : "FORM:PM44", true);
  for (const Chunk& chunk : chunks) {
    iff.put_chunk(gray ? "BM44" : "PM44");
    if (!chunk.empty()) iff.writall(chunk.data(), static_cast<int>(chunk.size()));
    iff.close_chunk();
  }
  iff.close_chunk();
}
