// Packed device-independent bitmaps, the images of the clipboard and the
// scanner: a 40-byte header, a colour table of 4-byte entries (blue, green,
// red, 0), then the rows from the bottom row up, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace packed_bitmap {

inline constexpr int kHeaderSize = 40;
// No block above this is made (the library's allocation limit).
inline constexpr int64_t kLargest = int64_t(1) << 30;

// Bytes of one row of `width` pixels of `bits` each, padded to 4 bytes.
int64_t row_bytes(int bits, int width);
// Pixels per metre of a resolution in dots per inch, truncated in double
// precision: 300 gives 11811, 100 gives 3936.
int32_t pixels_per_metre(int dpi);

struct Layout {
  int width = 0;
  int height = 0; // positive: bottom-up rows
  int bits = 24;  // 1, 8 or 24
  int colors = 0; // entries of the colour table
  int32_t x_ppm = 0;
  int32_t y_ppm = 0;
  int64_t pixel_offset() const { return kHeaderSize + 4LL * colors; }
  int64_t size() const { return pixel_offset() + row_bytes(bits, width) * height; }
};

// A block of `layout.size()` bytes with the header written, the colour table
// zeroed and the pixels set to `fill`. Raises "Insufficient memory " for a
// block above kLargest or one that cannot be allocated.
std::vector<uint8_t> make(const Layout& layout, uint8_t fill);
// Entry i of the colour table.
void set_color(std::vector<uint8_t>& block, int i, uint8_t red, uint8_t green, uint8_t blue);
// The start of pixel row `row` (0 is the bottom row).
uint8_t* row(std::vector<uint8_t>& block, const Layout& layout, int row);

} // namespace packed_bitmap
