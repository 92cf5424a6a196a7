/*
 * Builds the byte block of a packed bitmap and gives access to its parts. make allocates the block
 * and writes the header from a Layout; set_color and row then compute addresses inside it. Those
 * two check no bounds, so they need the Layout the block was made with and indexes within it.
 */
#include "model/PackedBitmap.h"

#include "core/GException.h"

#include <algorithm>
#include <new>

namespace packed_bitmap {

namespace {
// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
} // namespace

int64_t row_bytes(int bits, int width) {
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, 16 bytes. The cast comes before the product so that it is formed in 64 bits.
  return 4 * ((static_cast<int64_t>(bits) * width + 31) / 32);
}

int32_t pixels_per_metre(int dpi) {
  return static_cast<int32_t>(dpi * 39.37);
}

std::vector<uint8_t> make(const Layout& layout, uint8_t fill) {
  const int64_t size = layout.size();
  if (layout.width <= 0 || layout.height <= 0 || size > kLargest)
    G_THROW_KIND(OutOfMemory, "Insufficient memory ");
  std::vector<uint8_t> block;
  try {
    block.assign(static_cast<size_t>(size), fill);
  } catch (const std::bad_alloc&) {
    G_THROW_KIND(OutOfMemory, "Insufficient memory ");
  }
  // assign put `fill` into the header and colour table too; both must be zero before the fields
  // are written.
  std::fill(block.begin(), block.begin() + layout.pixel_offset(), 0);
  uint8_t* h = block.data();
  put32(h, kHeaderSize);
  put32(h + 4, static_cast<uint32_t>(layout.width));
  put32(h + 8, static_cast<uint32_t>(layout.height));
  put16(h + 12, 1);
  put16(h + 14, static_cast<uint16_t>(layout.bits));
  put32(h + 16, 0); // no compression
  put32(h + 20, 0);
  put32(h + 24, static_cast<uint32_t>(layout.x_ppm));
  put32(h + 28, static_cast<uint32_t>(layout.y_ppm));
  put32(h + 32, static_cast<uint32_t>(layout.colors));
  put32(h + 36, 0);
  return block;
}

void set_color(std::vector<uint8_t>& block, int i, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* entry = block.data() + kHeaderSize + 4 * i;
  entry[0] = blue;
  entry[1] = green;
  entry[2] = red;
  entry[3] = 0;
}

uint8_t* row(std::vector<uint8_t>& block, const Layout& layout, int r) {
  return block.data() + layout.pixel_offset() + row_bytes(layout.bits, layout.width) * r;
}

} // namespace packed_bitmap
