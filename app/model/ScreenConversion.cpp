/*
 * Converts the lower-left part of a pixmap or bitmap into padded rows for a display format.
 * choose_output_format picks the format, and convert_pixmap clips the requested size, allocates
 * through make_rows and translates each pixel with the shared tables. Cube indices from that path
 * refer to make_display_palette, while convert_bitmap writes indices meant for grey_color_table,
 * so each result needs its own palette.
 */
#include "model/ScreenConversion.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <algorithm>

namespace screen {

std::array<PaletteColor, 216> make_display_palette() {
  std::array<PaletteColor, 216> palette;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int l = 0; l < 6; ++l) {
        // Blue varies fastest: i = 1, j = 2, l = 3 is entry 51, with red 51, green 102 and blue
        // 153.
        PaletteColor& c = palette[36 * i + 6 * j + l];
        c.red = static_cast<unsigned char>(51 * i);
        c.green = static_cast<unsigned char>(51 * j);
        c.blue = static_cast<unsigned char>(51 * l);
      }
  return palette;
}

namespace {
ConversionTables build_tables() {
  ConversionTables t;
  for (int v = 0; v < 256; ++v) {
    // Adding 25 rounds to the nearest multiple of 51: 25 gives level 0 and 26 gives level 1.
    t.cube_level[v] = static_cast<unsigned char>((v + 25) / 51);
    // The three channels occupy separate bits, so adding them never carries: 255 in each gives
    // 0xf800 + 0x07e0 + 0x001f = 0xffff, and 0x7fff in the 5-5-5 tables.
    t.red565[v] = static_cast<std::uint16_t>((v & 0xf8) << 8);
    t.green565[v] = static_cast<std::uint16_t>((v & 0xfc) << 3);
    t.blue565[v] = static_cast<std::uint16_t>(v >> 3);
    t.red555[v] = static_cast<std::uint16_t>((v & 0xf8) << 7);
    t.green555[v] = static_cast<std::uint16_t>((v & 0xf8) << 2);
    t.blue555[v] = static_cast<std::uint16_t>(v >> 3);
  }
  return t;
}

// Output size of a band clipped to a picture of `rows` x `columns`.
void clip(int& width, int& height, int rows, int columns) {
  // A negative size becomes 0, which leads to an empty result instead of an error.
  width = std::clamp(width, 0, columns);
  height = std::clamp(height, 0, rows);
}

DeviceRows make_rows(int width, int height, int bytes) {
  DeviceRows out;
  out.width = width;
  out.height = height;
  out.row_bytes = padded_row_bytes(width, bytes);
  const long long total = static_cast<long long>(out.row_bytes) * height;
  g_check_allocation(total);
  // The conversions write only the pixels, so the padding bytes keep this zero.
  out.bits.assign(static_cast<size_t>(total), 0);
  return out;
}

void put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xff);
  p[1] = static_cast<unsigned char>(v >> 8);
}
} // namespace

const ConversionTables& conversion_tables() {
  // A local static is initialised once, even when several threads make the first call together.
  static const ConversionTables tables = build_tables();
  return tables;
}

OutputFormat choose_output_format(int planes, int bits_per_pixel, bool has_bit_fields) {
  if (planes == 1 && bits_per_pixel == 16)
    return has_bit_fields ? OutputFormat::Rgb565 : OutputFormat::Rgb555;
  if (planes == 1 && bits_per_pixel == 8) return OutputFormat::Cube8;
  return OutputFormat::Bgr24;
}

int bytes_per_pixel(OutputFormat format) {
  switch (format) {
  case OutputFormat::Cube8:
    return 1;
  case OutputFormat::Rgb565:
  case OutputFormat::Rgb555:
    return 2;
  case OutputFormat::Bgr24:
    break;
  }
  return 3;
}

int padded_row_bytes(int width, int bytes_per_pixel) {
  // Widths are at most 65535 (pixmap limit), so this stays far from overflow.
  const long long bytes = static_cast<long long>(std::max(width, 0)) * bytes_per_pixel;
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15 bytes and fill a row of 16.
  return static_cast<int>((bytes + 3) / 4 * 4);
}

DeviceRows convert_pixmap(const GPixmap& pixmap, int width, int height, OutputFormat format) {
  // Clipping must come before the allocation and the loops, which use width and height as limits
  // for reading the pixmap.
  clip(width, height, pixmap.rows(), pixmap.columns());
  DeviceRows out = make_rows(width, height, bytes_per_pixel(format));
  const ConversionTables& t = conversion_tables();
  for (int r = 0; r < height; ++r) {
    const GPixel* in = pixmap[r];
    unsigned char* p = out.bits.data() + static_cast<long>(r) * out.row_bytes;
    switch (format) {
    case OutputFormat::Cube8:
      for (int x = 0; x < width; ++x)
        p[x] = static_cast<unsigned char>(36 * t.cube_level[in[x].r] + 6 * t.cube_level[in[x].g] +
                                          t.cube_level[in[x].b]);
      break;
    case OutputFormat::Rgb565:
      for (int x = 0; x < width; ++x)
        put16(p + 2 * x, t.red565[in[x].r] + t.green565[in[x].g] + t.blue565[in[x].b]);
      break;
    case OutputFormat::Rgb555:
      for (int x = 0; x < width; ++x)
        put16(p + 2 * x, t.red555[in[x].r] + t.green555[in[x].g] + t.blue555[in[x].b]);
      break;
    case OutputFormat::Bgr24:
      for (int x = 0; x < width; ++x) {
        p[3 * x] = in[x].b;
        p[3 * x + 1] = in[x].g;
        p[3 * x + 2] = in[x].r;
      }
      break;
    }
  }
  return out;
}

std::vector<unsigned char> grey_color_table(int grays) {
  // At least two levels are needed, as the step below divides by grays - 1.
  if (grays < 2 || grays > 256) G_THROW("Illegal number of gray levels");
  std::vector<unsigned char> table(grays);
  // The 16 extra low bits hold the fraction of the step. Four levels give a step of 0x550000 and
  // the entries 255, 170, 85 and 0. The remainder of the division is below 255, so the shift still
  // brings the last entry to 0.
  const unsigned step = 0xff0000u / static_cast<unsigned>(grays - 1);
  for (int i = 0; i < grays; ++i)
    table[i] = static_cast<unsigned char>((0xff0000u - static_cast<unsigned>(i) * step) >> 16);
  return table;
}

DeviceRows convert_bitmap(const GBitmap& bitmap, int width, int height) {
  clip(width, height, bitmap.rows(), bitmap.columns());
  DeviceRows out = make_rows(width, height, 1);
  // The highest index allowed, at least 1: with 4 levels, a pixel value of 7 is stored as 3.
  const unsigned char last = static_cast<unsigned char>(std::max(bitmap.get_grays(), 2) - 1);
  for (int r = 0; r < height; ++r) {
    const unsigned char* in = bitmap[r];
    unsigned char* p = out.bits.data() + static_cast<long>(r) * out.row_bytes;
    for (int x = 0; x < width; ++x) p[x] = std::min(in[x], last);
  }
  return out;
}

} // namespace screen
