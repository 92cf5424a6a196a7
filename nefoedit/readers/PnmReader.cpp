#include "readers/PnmReader.h"

#include "core/GException.h"
#include "core/GString.h"
#include "readers/InputStreams.h"
#include "readers/StreamReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* TRUNCATED = "PNM file is truncated";

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips white space and comments ('#' to the end of the line).
void skip_space(StreamReader& r) {
  for (;;) {
    int c = r.peek();
    if (c == '#') {
      while (c >= 0 && c != '\n' && c != '\r') c = r.get();
    } else if (is_space(c)) {
      r.get();
    } else {
      return;
    }
  }
}

// A decimal header number or plain sample.
unsigned long long read_number(StreamReader& r, const char* what) {
  skip_space(r);
  int c = r.peek();
  if (c < 0) G_THROW(TRUNCATED);
  if (c < '0' || c > '9') {
    GString message;
    message.format("PNM file has an invalid %s", what);
    G_THROW(message);
  }
  unsigned long long value = 0;
  while (c >= '0' && c <= '9') {
    r.get();
    value = value * 10 + (c - '0');
    if (value > 0xffffffffull) {
      GString message;
      message.format("PNM file has an invalid %s (too large)", what);
      G_THROW(message);
    }
    c = r.peek();
  }
  return (unsigned)value;
}

// Eight pixels of a packed row (the first in the high bit; 1 is black) as
// grey bytes, 0 for black and 255 for white.
struct UnpackTable {
  uint64_t grey[256];
  UnpackTable() {
    for (int b = 0; b < 256; ++b) {
      unsigned char pixels[8];
      for (int i = 0; i < 8; ++i) pixels[i] = (b >> (7 - i)) & 1 ? 0 : 255;
      std::memcpy(&grey[b], pixels, 8);
    }
  }
};

void unpack_bits(const uint8_t* packed, unsigned width, uint8_t* out) {
  static const UnpackTable table;
  const unsigned whole = width / 8;
  for (unsigned i = 0; i < whole; ++i) std::memcpy(out + 8 * i, &table.grey[packed[i]], 8);
  for (unsigned x = 8 * whole; x < width; ++x)
    out[x] = (packed[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
}

inline uint8_t scale(unsigned v, unsigned maxval) {
  if (v > maxval) G_THROW("PNM sample value is above the maximum value");
  return (uint8_t)((v * 255ull + maxval / 2) / maxval);
}

} // namespace

GP<PixelImage> read_pnm(ByteStream& in) {
  long long available = remaining_bytes(in);
  StreamReader r(in, TRUNCATED);
  int p = r.get(), kind = r.get();
  if (p != 'P' || kind < '1' || kind > '6') G_THROW("Not a PNM file (the magic is not P1 to P6)");
  kind -= '0';
  const bool plain = kind <= 3;
  const bool bits = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;
  const int channels = colour ? 3 : 1;

  const unsigned long long w = read_number(r, "width");
  const unsigned long long h = read_number(r, "height");
  const unsigned long long m = bits ? 1 : read_number(r, "maximum value");
  if (m < 1 || m > 65535) G_THROW("PNM maximum value must be between 1 and 65535");
  PixelImage::check_size((int)std::min(w, 0x7fffffffull), (int)std::min(h, 0x7fffffffull),
                         channels);
  const unsigned width = (unsigned)w, height = (unsigned)h, maxval = (unsigned)m;
  if (!plain) {
    // Exactly one white-space character separates the header from the data.
    int c = r.get();
    if (!is_space(c)) G_THROW(c < 0 ? TRUNCATED : "PNM header is not followed by white space");
  }
  const int sample_bytes = maxval > 255 ? 2 : 1;
  const long long row_bytes =
      bits ? ((long long)width + 7) / 8 : (long long)width * channels * sample_bytes;
  if (!plain && available >= 0 && row_bytes * height > available - r.position()) G_THROW(TRUNCATED);
  // Plain data need at least one digit per sample (and a digit is a byte).
  if (plain && available >= 0 && (long long)width * height * channels > available - r.position())
    G_THROW(TRUNCATED);

  GP<PixelImage> image = PixelImage::create((int)width, (int)height, !colour);
  std::vector<uint8_t> line(plain ? 0 : (size_t)row_bytes);
  const int samples = (int)width * channels;
  for (unsigned y = 0; y < height; ++y) {
    uint8_t* out = image->row((int)y);
    if (plain && bits) {
      // Digits may touch each other: each 0 or 1 is one pixel.
      for (unsigned x = 0; x < width; ++x) {
        skip_space(r);
        int c = r.get();
        if (c < 0) G_THROW(TRUNCATED);
        if (c != '0' && c != '1') G_THROW("PNM file has an invalid bit (not 0 or 1)");
        out[x] = c == '1' ? 0 : 255;
      }
    } else if (plain) {
      for (int i = 0; i < samples; ++i)
        out[i] = scale((unsigned)std::min(read_number(r, "sample"), 0x10000ull), maxval);
    } else {
      r.read(line.data(), row_bytes);
      if (bits) {
        unpack_bits(line.data(), width, out);
      } else if (sample_bytes == 1) {
        for (int i = 0; i < samples; ++i) out[i] = scale(line[i], maxval);
      } else {
        for (int i = 0; i < samples; ++i)
          out[i] = scale(line[2 * i] << 8 | line[2 * i + 1], maxval);
      }
    }
  }
  // Bit images are bilevel by construction: marked after finish(), which
  // would otherwise check every pixel for it.
  GP<PixelImage> result = image->finish();
  if (result && bits) result->set(PixelImage::BILEVEL);
  return result;
}
