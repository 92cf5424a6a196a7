/*
 * Checks the conversion of pixmaps and grey bitmaps into rows of bytes for a display. The first
 * tests cover the parts it rests on: the 216-colour palette, the lookup tables per channel value
 * and the choice of output format. The later ones convert a 3 x 2 image and compare every byte,
 * including padding and clipping. Rows run bottom-up in both the source and the result, so row 0
 * comes first in the output.
 */
#include "model/ScreenConversion.h"

#include "core/GException.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <gtest/gtest.h>

#include <vector>

using namespace screen;

namespace {
using Bytes = std::vector<unsigned char>;

GPixel px(int r, int g, int b) {
  GPixel p;
  p.r = static_cast<unsigned char>(r);
  p.g = static_cast<unsigned char>(g);
  p.b = static_cast<unsigned char>(b);
  return p;
}

// Three columns, two rows; row 0 is the bottom row.
GP<GPixmap> small_pixmap() {
  // GPixmap takes the number of rows before the number of columns.
  GP<GPixmap> pm = new GPixmap(2, 3);
  (*pm)[0][0] = px(255, 0, 0);
  (*pm)[0][1] = px(0, 255, 0);
  (*pm)[0][2] = px(0, 0, 255);
  (*pm)[1][0] = px(255, 255, 255);
  (*pm)[1][1] = px(26, 127, 25);
  (*pm)[1][2] = px(0, 0, 0);
  return pm;
}
} // namespace

TEST(ScreenConversion, PaletteIsTheColourCube) {
  // An entry's index is 36 * red + 6 * green + blue, with levels 0 to 5 in steps of 51. Entry 94
  // is 2 * 36 + 3 * 6 + 4, so its colour is 102, 153, 204.
  const auto palette = make_display_palette();
  struct Case {
    int index;
    PaletteColor color;
  } cases[] = {{0, {0, 0, 0}},   {1, {0, 0, 51}},       {6, {0, 51, 0}},
               {36, {51, 0, 0}}, {94, {102, 153, 204}}, {215, {255, 255, 255}}};
  for (const Case& c : cases) EXPECT_EQ(palette[c.index], c.color) << "entry " << c.index;
  // Every entry is distinct: the cube order has no repeats.
  for (int i = 1; i < 216; ++i) EXPECT_FALSE(palette[i] == palette[i - 1]);
}

TEST(ScreenConversion, TablesAtTheEdges) {
  // Cube levels round to the nearest multiple of 51, so 25 gives level 0 and 26 gives level 1. The
  // 16-bit tables cut off low bits instead and hold values already shifted into place: red 26 is
  // 26 >> 3 = 3, and 3 << 11 = 0x1800.
  const ConversionTables& t = conversion_tables();
  struct Case {
    int v;
    int cube;
    int r565, g565, b565;
    int r555, g555, b555;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {25, 0, 0x1800, 0xc0, 3, 0xc00, 0x60, 3},
      {26, 1, 0x1800, 0xc0, 3, 0xc00, 0x60, 3},
      {127, 2, 0x7800, 0x3e0, 15, 0x3c00, 0x1e0, 15},
      {255, 5, 0xf800, 0x7e0, 31, 0x7c00, 0x3e0, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(t.cube_level[c.v], c.cube);
    EXPECT_EQ(t.red565[c.v], c.r565);
    EXPECT_EQ(t.green565[c.v], c.g565);
    EXPECT_EQ(t.blue565[c.v], c.b565);
    EXPECT_EQ(t.red555[c.v], c.r555);
    EXPECT_EQ(t.green555[c.v], c.g555);
    EXPECT_EQ(t.blue555[c.v], c.b555);
  }
  // The channels of one format never overlap.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(t.red565[v] & (t.green565[v] | t.blue565[v]), 0);
    // Red is the highest channel of the 555 format, which uses 15 bits, so bit 15 has to stay
    // clear.
    EXPECT_EQ(t.red555[v] & 0x8000, 0);
  }
}

// The fields flag matters at 16 bits, where it selects 565 over 555. A display with more than one
// plane gets Bgr24 even at 8 bits.
TEST(ScreenConversion, OutputFormatOfTheDisplay) {
  struct Case {
    int planes, bits;
    bool fields;
    OutputFormat expected;
  } cases[] = {
      {1, 16, true, OutputFormat::Rgb565}, {1, 16, false, OutputFormat::Rgb555},
      {1, 8, false, OutputFormat::Cube8},  {1, 24, false, OutputFormat::Bgr24},
      {1, 32, true, OutputFormat::Bgr24},  {4, 4, false, OutputFormat::Bgr24},
      {2, 8, false, OutputFormat::Bgr24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_output_format(c.planes, c.bits, c.fields), c.expected)
        << c.planes << " planes, " << c.bits << " bits";
}

TEST(ScreenConversion, PixmapRowsBottomUpAndPadded) {
  // The pixel 26, 127, 25 shows each format at work. Its cube index is 36 * 1 + 6 * 2 + 0 = 48. In
  // 565 it is 0x1800 | 0x3e0 | 3 = 0x1be3, stored low byte first as e3 1b.
  const GP<GPixmap> pm = small_pixmap();
  struct Case {
    OutputFormat format;
    int row_bytes;
    Bytes bottom, top;
  } cases[] = {
      {OutputFormat::Cube8, 4, {180, 30, 5, 0}, {215, 48, 0, 0}},
      {OutputFormat::Rgb565,
       8,
       {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0, 0},
       {0xff, 0xff, 0xe3, 0x1b, 0x00, 0x00, 0, 0}},
      {OutputFormat::Rgb555,
       8,
       {0x00, 0x7c, 0xe0, 0x03, 0x1f, 0x00, 0, 0},
       {0xff, 0x7f, 0xe3, 0x0d, 0x00, 0x00, 0, 0}},
      {OutputFormat::Bgr24,
       12,
       {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
       {255, 255, 255, 25, 127, 26, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const DeviceRows out = convert_pixmap(*pm, 3, 2, c.format);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.row_bytes, c.row_bytes);
    Bytes expected = c.bottom;
    expected.insert(expected.end(), c.top.begin(), c.top.end());
    EXPECT_EQ(out.bits, expected);
  }
}

TEST(ScreenConversion, BandIsClippedToThePixmap) {
  const GP<GPixmap> pm = small_pixmap();
  const DeviceRows larger = convert_pixmap(*pm, 10, 5, OutputFormat::Bgr24);
  EXPECT_EQ(larger.width, 3);
  EXPECT_EQ(larger.height, 2);
  // Two rows of 3 pixels take 9 bytes each, padded to 12.
  EXPECT_EQ(larger.bits.size(), 24u);
  // A band narrower and lower than the pixmap takes the bottom-left corner.
  const DeviceRows smaller = convert_pixmap(*pm, 2, 1, OutputFormat::Cube8);
  EXPECT_EQ(smaller.row_bytes, 4);
  EXPECT_EQ(smaller.bits, (Bytes{180, 30, 0, 0}));
  // A negative width gives an empty result, not an error.
  const DeviceRows none = convert_pixmap(*pm, -4, 3, OutputFormat::Rgb565);
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.bits.empty());
  // Widths that are already a multiple of 4 bytes get no padding.
  EXPECT_EQ(padded_row_bytes(4, 1), 4);
  EXPECT_EQ(padded_row_bytes(5, 1), 8);
  EXPECT_EQ(padded_row_bytes(2, 2), 4);
  EXPECT_EQ(padded_row_bytes(4, 3), 12);
  // 65535 * 3 = 196605 is rounded up to the next multiple of 4.
  EXPECT_EQ(padded_row_bytes(65535, 3), 196608);
}

TEST(ScreenConversion, GreyTables) {
  // Index 0 is white and the last index is black, with equal steps between: 85 for 4 levels, 17
  // for 16.
  EXPECT_EQ(grey_color_table(2), (Bytes{255, 0}));
  EXPECT_EQ(grey_color_table(4), (Bytes{255, 170, 85, 0}));
  const Bytes sixteen = grey_color_table(16);
  ASSERT_EQ(sixteen.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sixteen[i], 255 - 17 * i) << i;
  const Bytes all = grey_color_table(256);
  EXPECT_EQ(all.front(), 255);
  EXPECT_EQ(all[1], 254);
  EXPECT_EQ(all.back(), 0);
  // The accepted range is 2 to 256 levels; 1 and 257 lie just outside it.
  for (int bad : {-1, 0, 1, 257}) {
    try {
      grey_color_table(bad);
      ADD_FAILURE() << bad << " levels accepted";
    } catch (const GException& e) {
      EXPECT_STREQ(e.get_message(), "Illegal number of gray levels");
    }
  }
}

TEST(ScreenConversion, BitmapRowsAreGreyIndices) {
  // The third argument is a border around the pixels, so rows in memory are longer than 3 bytes
  // and cannot be copied as one block.
  GBitmap bm(2, 3, 2);
  bm.set_grays(4);
  const unsigned char bottom[] = {0, 3, 1}, top[] = {2, 9, 0}; // 9 is beyond the last level
  for (int x = 0; x < 3; ++x) {
    bm[0][x] = bottom[x];
    bm[1][x] = top[x];
  }
  const DeviceRows out = convert_bitmap(bm, 3, 7);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.row_bytes, 4);
  // The 9 is lowered to 3, the last of 4 levels, so that it stays a valid index into the grey
  // table. The requested height of 7 is cut to the 2 rows there are.
  EXPECT_EQ(out.bits, (Bytes{0, 3, 1, 0, 2, 3, 0, 0}));
}
