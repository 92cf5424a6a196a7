// Pixel formats of displays with fewer than 32 bits per pixel: the 216-entry
// colour cube palette, the per-channel conversion tables, the conversion of
// a pixmap band to 8-bit cube indices, 16-bit 5-6-5 and 5-5-5 and 24-bit
// rows, and the grey colour table of bitmaps. The rows produced run from the
// bottom of the picture to its top and each is padded to a multiple of 4
// bytes; 16-bit pixels are stored low byte first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class GBitmap;
class GPixmap;

namespace screen {

struct PaletteColor {
  unsigned char red = 0, green = 0, blue = 0;
  bool operator==(const PaletteColor&) const = default;
};

// Entry 36 * i + 6 * j + l has red 51 * i, green 51 * j and blue 51 * l.
std::array<PaletteColor, 216> make_display_palette();

// Lookup tables indexed by a channel value 0..255.
struct ConversionTables {
  std::array<unsigned char, 256> cube_level;                // (v + 25) / 51
  std::array<std::uint16_t, 256> red565, green565, blue565; // sum is a 5-6-5 pixel
  std::array<std::uint16_t, 256> red555, green555, blue555; // sum is a 5-5-5 pixel
};
// Built once, on first use.
const ConversionTables& conversion_tables();

enum class OutputFormat { Cube8, Rgb565, Rgb555, Bgr24 };

// The format for a display: single-plane 16 bits with bit-field masks gives
// 5-6-5, without them 5-5-5; single-plane 8 bits the cube; anything else 24.
OutputFormat choose_output_format(int planes, int bits_per_pixel, bool has_bit_fields);

int bytes_per_pixel(OutputFormat format);
// Bytes of one output row of `width` pixels, padded to 4.
int padded_row_bytes(int width, int bytes_per_pixel);

// A device-independent picture: `rows` rows of `row_bytes` bytes each, the
// first one being the bottom row.
struct DeviceRows {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  std::vector<unsigned char> bits;
  const unsigned char* row(int r) const { return bits.data() + static_cast<long>(r) * row_bytes; }
};

// Converts the band of `width` x `height` pixels at the pixmap's origin,
// clipped to the pixmap's size. Pixmap row 0 (its bottom) becomes output
// row 0.
DeviceRows convert_pixmap(const GPixmap& pixmap, int width, int height, OutputFormat format);

// The grey levels of a bitmap of `grays` levels (2..256): entry i is
// (0xff0000 - i * (0xff0000 / (grays - 1))) >> 16, so entry 0 is white and
// the last black. Other counts raise "Illegal number of gray levels".
std::vector<unsigned char> grey_color_table(int grays);

// The bitmap's pixel values as 8-bit indices into its grey table, clipped to
// its size as convert_pixmap does; values above the last level read as the
// last level.
DeviceRows convert_bitmap(const GBitmap& bitmap, int width, int height);

} // namespace screen
