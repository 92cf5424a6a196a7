/*
 * Decodes a BMP in one forward pass over the stream. read_header reduces the header variants to
 * one Header, and read_bmp then rejects unsupported combinations, reads masks and palette, skips
 * to the pixel data and only then allocates the image. The order matters, because each step starts
 * where the previous one left the reader and the later arithmetic relies on the earlier checks.
 * Pixels go into stored rows in file order, either through read_rle or row by row through the
 * palette or the bit fields, and PixelImage::finish turns bottom-up rows over.
 */
#include "readers/BmpReader.h"

#include "core/GException.h"
#include "core/GString.h"
#include "readers/InputStreams.h"
#include "readers/StreamReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char* TRUNCATED = "BMP file is truncated";

enum Compression {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
  BI_ALPHABITFIELDS = 6
};

struct Header {
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  int width = 0, height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = BI_RGB;
  int32_t xppm = 0, yppm = 0;
  uint32_t colors_used = 0;
  uint32_t masks[3] = {0, 0, 0};
  bool has_masks = false;
  bool os2 = false;
};

[[noreturn]] void fail(const char* format, long long value) {
  GString message;
  message.format(format, value);
  G_THROW(message);
}

int32_t as_signed(uint32_t v) {
  return static_cast<int32_t>(v);
}

Header read_header(StreamReader& r) {
  Header h;
  uint8_t magic[2];
  r.read(magic, 2);
  if (magic[0] != 'B' || magic[1] != 'M') G_THROW("Not a BMP file (the signature is not \"BM\")");
  r.read32le(); // file size: often wrong, not used
  r.read32le(); // reserved
  h.data_offset = r.read32le();
  h.header_size = r.read32le();
  uint32_t size = h.header_size;
  if (size == 12) {
    h.os2 = true;
    h.width = r.read16le();
    h.height = as_signed((int16_t)r.read16le());
    r.read16le(); // planes
    h.bits = r.read16le();
  } else if (size >= 16 && size <= 124) {
    h.os2 = size != 40 && size != 52 && size != 56 && size != 108 && size != 124;
    // Offsets into raw are 4 less than in the header, whose size field has already been read.
    // Shorter headers leave the tail zero: a 16-byte one fills only 12 bytes, so its compression
    // reads as BI_RGB and its palette size as 0. The 124-byte maximum fills the array exactly.
    uint8_t raw[120] = {0};
    r.read(raw, size - 4);
    auto word = [&](int at) {
      return (uint32_t)raw[at] | (uint32_t)raw[at + 1] << 8 | (uint32_t)raw[at + 2] << 16 |
             (uint32_t)raw[at + 3] << 24;
    };
    h.width = as_signed(word(0));
    int32_t height = as_signed(word(4));
    if (height == INT32_MIN) fail("Invalid BMP height %lld", height);
    h.top_down = height < 0;
    h.height = height < 0 ? -height : height;
    h.bits = raw[10] | raw[11] << 8;
    h.compression = word(12);
    h.xppm = as_signed(word(20));
    h.yppm = as_signed(word(24));
    h.colors_used = word(28);
    if (size >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = word(36 + 4 * i);
      h.has_masks = true;
    }
    // OS/2 headers give the codes from 3 up other meanings, so they must not reach the Windows
    // cases in read_bmp.
    if (h.os2 && h.compression != BI_RGB && h.compression != BI_RLE8 && h.compression != BI_RLE4)
      fail("Unsupported OS/2 BMP compression %lld", h.compression);
  } else {
    fail("Unsupported BMP header size %lld", size);
  }
  return h;
}

// A bit field of a 16 or 32-bit pixel, scaled to 8 bits.
struct Field {
  int shift = 0;
  int bits = 0;
  uint32_t max = 0;
  // Mask 0x07e0 gives shift 5, bits 6 and max 63. A zero mask leaves bits at 0, which get answers
  // with 0 before it can divide by max. Full 32-bit masks are handled apart because shifting a
  // 32-bit value by 32 is undefined.
  explicit Field(uint32_t mask) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    uint32_t m = mask >> shift;
    bits = std::countr_one(m);
    if (bits < 32 && (m >> bits) != 0) G_THROW("BMP bit field masks are not contiguous");
    max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
  }
  uint8_t get(uint32_t pixel) const {
    if (!bits) return 0;
    uint64_t v = (pixel >> shift) & max;
    // Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The 64-bit v keeps
    // the product from overflowing with wide masks.
    return (uint8_t)((v * 255 + max / 2) / max);
  }
};

struct Palette {
  std::vector<uint8_t> rgb; // three bytes per entry
  int count() const { return (int)rgb.size() / 3; }
  bool grey() const {
    for (size_t i = 0; i < rgb.size(); i += 3)
      if (rgb[i] != rgb[i + 1] || rgb[i] != rgb[i + 2]) return false;
    return true;
  }
  // Looks at single bytes, so pure red passes too; the answer means black and white only once
  // grey() has held.
  bool black_and_white() const {
    for (uint8_t v : rgb)
      if (v != 0 && v != 255) return false;
    return true;
  }
};

// Stores palette entry `index` at column x of a row (indexes beyond the
// palette are black).
inline void put_index(const Palette& pal, bool grey, uint8_t* row, int x, int index) {
  const uint8_t* c = nullptr;
  static const uint8_t black[3] = {0, 0, 0};
  c = index < pal.count() ? &pal.rgb[(size_t)index * 3] : black;
  if (grey)
    row[x] = c[0];
  else
    std::memcpy(row + (size_t)x * 3, c, 3);
}

void read_rle(StreamReader& r, const Header& h, const Palette& pal, PixelImage& image) {
  const bool grey = image.is_grey();
  const bool four = h.compression == BI_RLE4;
  const int w = h.width, ht = h.height;
  // Pixels the data skip keep palette entry 0.
  for (int x = 0; x < w; ++x) put_index(pal, grey, image.stored_row(0), x, 0);
  for (int y = 1; y < ht; ++y)
    std::memcpy(image.stored_row(y), image.stored_row(0), (size_t)image.bytes_per_row());
  int x = 0, y = 0; // y counts stored rows
  // A pixel beyond the right edge is dropped but still counted in x, so an overlong run never
  // spills into the next row; only the escape codes change y.
  auto put = [&](int index) {
    if (x < w && y < ht) put_index(pal, grey, image.stored_row(y), x, index);
    ++x;
  };
  while (y < ht) {
    int count = r.get();
    if (count < 0) G_THROW(TRUNCATED);
    int value = r.read8();
    if (count > 0) {
      // Four-bit runs alternate the two halves of the byte, high half first: count 3 with 0x5A
      // gives 5, 10, 5.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) { // end of line
      x = 0;
      ++y;
    } else if (value == 1) { // end of bitmap
      break;
    } else if (value == 2) { // delta
      x += r.read8();
      y += r.read8();
    } else { // absolute run of `value` pixels, padded to 16 bits
      int bytes = four ? (value + 1) / 2 : value;
      uint8_t run[256];
      r.read(run, bytes);
      for (int i = 0; i < value; ++i)
        put(four ? ((i & 1) ? run[i / 2] & 15 : run[i / 2] >> 4) : run[i]);
      if (bytes & 1) r.read8();
    }
  }
}

} // namespace

GP<PixelImage> read_bmp(ByteStream& in) {
  // Measured before anything is read, so that subtracting r.position() later gives what is left; a
  // negative value is treated as unknown and turns the early length check off.
  long long available = remaining_bytes(in);
  StreamReader r(in, TRUNCATED);
  Header h = read_header(r);

  if (h.width <= 0 || h.height <= 0) {
    GString message;
    message.format("Invalid BMP image size %d x %d", h.width, h.height);
    G_THROW(message);
  }
  // After this switch bits is one of 1, 4, 8, 16, 24 and 32, which the palette size, the shifts
  // and the row decoding below rely on.
  switch (h.compression) {
  case BI_RGB:
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
      fail("Unsupported BMP bit depth %lld", h.bits);
    break;
  case BI_RLE8:
    if (h.bits != 8) G_THROW("BMP RLE8 compression needs 8 bits per pixel");
    break;
  case BI_RLE4:
    if (h.bits != 4) G_THROW("BMP RLE4 compression needs 4 bits per pixel");
    break;
  case BI_BITFIELDS:
  case BI_ALPHABITFIELDS:
    if (h.bits != 16 && h.bits != 32) G_THROW("BMP bit fields need 16 or 32 bits per pixel");
    break;
  case BI_JPEG:
  case BI_PNG:
    G_THROW("BMP files holding JPEG or PNG data are not supported");
  default:
    fail("Unknown BMP compression %lld", h.compression);
  }
  if ((h.compression == BI_RLE8 || h.compression == BI_RLE4) && h.top_down)
    G_THROW("A compressed BMP cannot have top-down rows");

  // Masks that follow a 40-byte header.
  if ((h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) && !h.has_masks) {
    for (int i = 0; i < 3; ++i) h.masks[i] = r.read32le();
    if (h.compression == BI_ALPHABITFIELDS) r.read32le();
    h.has_masks = true;
  }
  if (h.compression != BI_BITFIELDS && h.compression != BI_ALPHABITFIELDS) {
    if (h.bits == 16)
      h.masks[0] = 0x7c00, h.masks[1] = 0x03e0, h.masks[2] = 0x001f;
    else if (h.bits == 32)
      h.masks[0] = 0xff0000, h.masks[1] = 0x00ff00, h.masks[2] = 0x0000ff;
  }

  Palette pal;
  if (h.bits <= 8) {
    const int max_colors = 1 << h.bits;
    long long count = h.colors_used ? (long long)h.colors_used : max_colors;
    const int entry = h.os2 && h.header_size == 12 ? 3 : 4;
    // The palette must lie before the pixel data (when the offset says where).
    long long room = h.data_offset ? ((long long)h.data_offset - r.position()) / entry : count;
    if (count > max_colors) count = max_colors;
    // With a 40-byte header the palette starts at byte 54, so a data offset of 118 leaves room for
    // (118 - 54) / 4 = 16 entries even if 256 are announced; higher indexes then come out black. A
    // negative room is left to the offset check after the palette.
    if (room >= 0 && count > room) count = room;
    if (count <= 0) G_THROW("BMP palette is missing");
    pal.rgb.resize((size_t)count * 3);
    for (long long i = 0; i < count; ++i) {
      uint8_t e[4];
      r.read(e, entry);
      pal.rgb[i * 3] = e[2], pal.rgb[i * 3 + 1] = e[1], pal.rgb[i * 3 + 2] = e[0];
    }
  }

  if (h.data_offset) {
    if ((long long)h.data_offset < r.position())
      fail("BMP pixel data offset %lld lies inside the headers", h.data_offset);
    r.skip(h.data_offset - r.position());
  }

  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 4 words or 16
  // bytes.
  const long long row_bytes = (((long long)h.width * h.bits + 31) / 32) * 4;
  const bool compressed = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  const bool grey = h.bits <= 8 && pal.grey();
  // Bounds both sides before row_bytes is multiplied by the height, which could otherwise overflow
  // even long long.
  PixelImage::check_size(h.width, h.height, grey ? 1 : 3);
  // Uncompressed pixels must all be there before the image is made.
  if (!compressed && available >= 0 && row_bytes * h.height > available - r.position())
    G_THROW(TRUNCATED);

  GP<PixelImage> image = PixelImage::create(h.width, h.height, grey);
  if (grey && pal.black_and_white()) image->set(PixelImage::BILEVEL);
  if (!h.top_down) image->set(PixelImage::BOTTOM_UP);
  if (h.xppm > 0 && h.yppm > 0) {
    // 2835 pixels per metre give 72 dpi; a tiny positive value such as 10 would round to 0 and is
    // raised to 1.
    auto dpi = [](int32_t ppm) { return std::max(1, (int)std::lround(ppm * 0.0254)); };
    image->set_resolution(dpi(h.xppm), dpi(h.yppm));
  }

  if (compressed) {
    read_rle(r, h, pal, *image);
    return image->finish();
  }

  // Masks in a header matter only for 16 and 32-bit pixels.
  const bool packed = h.bits == 16 || h.bits == 32;
  // Other depths get zero masks, so odd masks in the header of a palette file cannot raise the
  // contiguity error.
  const Field fields[3] = {Field(packed ? h.masks[0] : 0), Field(packed ? h.masks[1] : 0),
                           Field(packed ? h.masks[2] : 0)};
  std::vector<uint8_t> line((size_t)row_bytes);
  for (int y = 0; y < h.height; ++y) {
    r.read(line.data(), row_bytes);
    uint8_t* out = image->stored_row(y);
    const uint8_t* p = line.data();
    switch (h.bits) {
    case 1:
    case 4:
    case 8: {
      const int per_byte = 8 / h.bits, mask = (1 << h.bits) - 1;
      for (int x = 0; x < h.width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 0 shifts by 7.
        int shift = 8 - h.bits * (x % per_byte + 1);
        put_index(pal, grey, out, x, (p[x / per_byte] >> shift) & mask);
      }
      break;
    }
    case 24:
      for (int x = 0; x < h.width; ++x, p += 3)
        out[x * 3] = p[2], out[x * 3 + 1] = p[1], out[x * 3 + 2] = p[0];
      break;
    case 16:
    case 32:
      for (int x = 0; x < h.width; ++x) {
        uint32_t v = h.bits == 16 ? (uint32_t)(p[0] | p[1] << 8)
                                  : (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                                        (uint32_t)p[3] << 24;
        p += h.bits / 8;
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = fields[c].get(v);
      }
      break;
    }
  }
  return image->finish();
}
