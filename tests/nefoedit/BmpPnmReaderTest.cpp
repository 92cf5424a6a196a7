/*
 * Feeds small BMP and PNM files built in memory to the two readers and checks pixels, flags,
 * resolution and error messages. BMP cases start from a Bmp description whose fields are changed
 * before build() turns it into bytes; PNM cases are written out as strings. The bmp and pnm
 * helpers read from memory, and their _error forms turn a GException into its message. The last
 * test goes through the entry point that takes a read function and chooses between the readers.
 */
#include "TestImages.h"
#include "readers/BmpReader.h"
#include "readers/InputToPixel.h"
#include "readers/PnmReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace test_images;

namespace {

GP<PixelImage> bmp(const Bytes& data) {
  MemoryInput in(data.data(), data.size());
  return read_bmp(in);
}

GP<PixelImage> pnm(const std::string& text) {
  // The length is passed along with the pointer, so zero bytes among binary samples are kept.
  MemoryInput in(text.data(), text.size());
  return read_pnm(in);
}

std::array<int, 3> rgb(const PixelImage& image, int x, int y) {
  uint8_t c[3];
  image.get_rgb(x, y, c);
  return {c[0], c[1], c[2]};
}

std::string bmp_error(const Bytes& data) {
  try {
    bmp(data);
  } catch (const GException& e) {
    return e.get_message();
  }
  // A fixed text for success lets the tests expect it in the same way as a message.
  return "no error";
}

std::string pnm_error(const std::string& text) {
  try {
    pnm(text);
  } catch (const GException& e) {
    return e.get_message();
  }
  return "no error";
}

// A 2 x 2 picture (top row red, blue; bottom row green, white) in 24 bits.
Bmp bmp24() {
  Bmp b;
  b.width = 2, b.height = 2, b.bits = 24;
  // Bottom row first, blue-green-red bytes, rows padded to 4 bytes.
  b.pixels = {0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
  return b;
}

} // namespace

// One 2 x 2 picture is stored in each layout, and a single set of checks at the end holds for all
// of them. A new layout needs only an entry in cases.
TEST(BmpReader, EveryPixelLayoutGivesTheSamePicture) {
  using P = std::array<int, 3>;
  const P red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255};
  std::vector<std::pair<std::string, Bmp>> cases;
  cases.emplace_back("24 bits", bmp24());

  Bmp top_down = bmp24();
  top_down.height = -2;
  // A padded row is 8 bytes (2 pixels of 3 bytes, then 2 of padding), so rotating by 8 swaps the
  // two rows to match the negative height.
  std::rotate(top_down.pixels.begin(), top_down.pixels.begin() + 8, top_down.pixels.end());
  cases.emplace_back("top-down", top_down);

  Bmp os2 = bmp24();
  os2.header_size = 12;
  cases.emplace_back("OS/2", os2);

  Bmp v5 = bmp24();
  v5.header_size = 124;
  cases.emplace_back("v5 header", v5);

  Bmp pal8;
  pal8.width = 2, pal8.height = 2, pal8.bits = 8;
  // Entries are 0xRRGGBB: 0 is red, 1 blue, 2 green, 3 white. The bottom row is therefore 2, 3 and
  // the top row 0, 1, here and in the 4-bit and run-length layouts copied from this one.
  pal8.palette = {0xff0000, 0x0000ff, 0x00ff00, 0xffffff};
  pal8.pixels = {2, 3, 0, 0, 0, 1, 0, 0};
  cases.emplace_back("8 bits", pal8);

  Bmp pal4 = pal8;
  pal4.bits = 4;
  // The high half of a byte is the left pixel: 0x23 gives 2, then 3. Three bytes pad each row to
  // 4.
  pal4.pixels = {0x23, 0, 0, 0, 0x01, 0, 0, 0};
  cases.emplace_back("4 bits", pal4);

  Bmp rle8 = pal8;
  rle8.compression = 1;
  // Runs, end of line, an absolute run of 3 (the third pixel is clipped, a
  // pad byte follows), end of bitmap.
  rle8.pixels = {1, 2, 1, 3, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1};
  cases.emplace_back("RLE8", rle8);

  Bmp rle4 = pal8;
  rle4.bits = 4, rle4.compression = 2;
  // The run's byte supplies its two halves in turn, 2 then 3. The three absolute pixels fill two
  // bytes, already an even count, so no pad byte follows; the third is clipped at width 2.
  rle4.pixels = {2, 0x23, 0, 0, 0, 3, 0x01, 0x00, 0, 1}; // run of 2, absolute 3
  cases.emplace_back("RLE4", rle4);

  Bmp b565;
  b565.width = 2, b565.height = 2, b565.bits = 16, b565.compression = 3;
  b565.masks = {0xf800, 0x07e0, 0x001f};
  // Pixels are little-endian: 0xe0, 0x07 is 0x07e0, the whole green mask. A full 5-bit or 6-bit
  // field must come out as 255.
  b565.pixels = {0xe0, 0x07, 0xff, 0xff, 0x00, 0xf8, 0x1f, 0x00};
  cases.emplace_back("16 bits 5-6-5 fields", b565);

  Bmp b565v4 = b565;
  b565v4.header_size = 108;
  cases.emplace_back("16 bits fields in a v4 header", b565v4);

  Bmp b555;
  b555.width = 2, b555.height = 2, b555.bits = 16;
  // No masks are given, so the reader falls back on five bits a colour: 0x03e0 is green and 0x7c00
  // red.
  b555.pixels = {0xe0, 0x03, 0xff, 0x7f, 0x00, 0x7c, 0x1f, 0x00};
  cases.emplace_back("16 bits 5-5-5", b555);

  Bmp b32;
  b32.width = 2, b32.height = 2, b32.bits = 32;
  // The fourth byte of each pixel is 9 and not 0, to show that it has no effect on the colour.
  b32.pixels = {0, 255, 0, 9, 255, 255, 255, 9, 0, 0, 255, 9, 255, 0, 0, 9};
  cases.emplace_back("32 bits", b32);

  Bmp b32fields = b32;
  b32fields.compression = 3;
  b32fields.masks = {0x0000ff00, 0x00ff0000, 0xff000000}; // red, green, blue shifted up
  // The first pixel reads as 0x00ff0009: green is full, and the low 9 lies outside all three
  // masks.
  b32fields.pixels = {9, 0, 255, 0, 9, 255, 255, 255, 9, 255, 0, 0, 9, 0, 0, 255};
  cases.emplace_back("32 bits fields", b32fields);

  for (const auto& [name, layout] : cases) {
    SCOPED_TRACE(name);
    GP<PixelImage> image = bmp(layout.build());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 2);
    ASSERT_EQ(image->height(), 2);
    // The resolution flag is left out of the comparison, since a 12-byte header has no field for
    // it.
    EXPECT_EQ(image->flags() & ~PixelImage::HAS_RESOLUTION, PixelImage::RGB_ORDER);
    EXPECT_EQ(rgb(*image, 0, 0), red);
    EXPECT_EQ(rgb(*image, 1, 0), blue);
    EXPECT_EQ(rgb(*image, 0, 1), green);
    EXPECT_EQ(rgb(*image, 1, 1), white);
  }
}

TEST(BmpReader, GreyPalettesAndResolution) {
  Bmp one;
  one.width = 10, one.height = 1, one.bits = 1;
  one.palette = {0x000000, 0xffffff};
  one.pixels = {0xa0, 0x40, 0, 0}; // 1 0 1 0 0 0 0 0 | 0 1
  // 11811 pixels per metre times 0.0254 is 299.9994, so the reader must round to reach 300.
  one.ppm = 11811;                 // 300 dpi
  GP<PixelImage> image = bmp(one.build());
  EXPECT_EQ(image->flags(), PixelImage::GREY | PixelImage::BILEVEL | PixelImage::HAS_RESOLUTION);
  EXPECT_EQ(image->xdpi(), 300);
  const uint8_t expected[10] = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255};
  EXPECT_TRUE(std::equal(expected, expected + 10, image->row(0)));

  Bmp grey = one;
  // Black with a middle grey is still a grey image but no longer a bilevel one, and a ppm of 0
  // means no resolution flag.
  grey.palette = {0x000000, 0x808080};
  grey.ppm = 0;
  image = bmp(grey.build());
  EXPECT_EQ(image->flags(), PixelImage::GREY);
  EXPECT_EQ(image->row(0)[0], 0x80);
}

TEST(BmpReader, DefectsGiveClearMessages) {
  Bmp rle8;
  rle8.width = 4, rle8.height = 2, rle8.bits = 8, rle8.compression = 1;
  rle8.palette = {0, 0xffffff};
  // A delta that leaves the picture and runs past the row end are clipped.
  rle8.pixels = {0, 2, 200, 0, 9, 1, 0, 1};
  EXPECT_EQ(bmp_error(rle8.build()), "no error");
  // A mask of all 32 bits is a valid (if odd) field.
  Bmp full;
  full.width = 1, full.height = 1, full.bits = 32, full.compression = 3;
  // The masks may overlap, and a mask of 0 leaves its colour at 0. The pixel is 0x80000000: over
  // the full 32-bit range red is just above 127.5 and rounds to 128, while the low byte gives blue
  // 0.
  full.masks = {0xffffffff, 0, 0xff};
  full.pixels = {0, 0, 0, 0x80};
  EXPECT_EQ(bmp_error(full.build()), "no error");
  EXPECT_EQ(rgb(*bmp(full.build()), 0, 0), (std::array<int, 3>{128, 0, 0}));

  Bytes truncated = bmp24().build();
  truncated.resize(truncated.size() - 3);
  Bmp wide = bmp24();
  // Sizes are judged before the pixel data, which is far too short for this width, so the message
  // is about size and not truncation.
  wide.width = 70000;
  Bmp huge = bmp24();
  // Each side passes on its own; the product, 3.6 billion pixels, is what exceeds the budget.
  huge.width = 60000, huge.height = 60000;
  Bmp badbits = bmp24();
  badbits.bits = 7;
  Bmp badheader = bmp24();
  badheader.header_size = 200;
  Bmp badmask;
  badmask.width = 1, badmask.height = 1, badmask.bits = 16, badmask.compression = 3;
  // The first mask has a gap between its two groups of four bits.
  badmask.masks = {0xf0f0, 0x0f00, 0x000f};
  badmask.pixels = {0, 0, 0, 0};
  Bmp jpeg = bmp24();
  jpeg.compression = 4;
  Bmp rle_top = rle8;
  rle_top.height = -2;
  Bmp rle_cut = rle8;
  // A run of 3, then a 0 that starts an escape code whose second byte is absent.
  rle_cut.pixels = {3, 1, 0};
  Bytes not_bmp = bmp24().build();
  not_bmp[1] = 'A';

  EXPECT_EQ(bmp_error(truncated), "BMP file is truncated");
  EXPECT_EQ(bmp_error(wide.build()), "Image too large (70000 x 2 pixels)");
  EXPECT_EQ(bmp_error(huge.build()),
            "Image too large (60000 x 60000 pixels, more than the budget of 134217728 pixels)");
  EXPECT_EQ(bmp_error(badbits.build()), "Unsupported BMP bit depth 7");
  EXPECT_EQ(bmp_error(badheader.build()), "Unsupported BMP header size 200");
  EXPECT_EQ(bmp_error(badmask.build()), "BMP bit field masks are not contiguous");
  EXPECT_EQ(bmp_error(jpeg.build()), "BMP files holding JPEG or PNG data are not supported");
  EXPECT_EQ(bmp_error(rle_top.build()), "A compressed BMP cannot have top-down rows");
  EXPECT_EQ(bmp_error(rle_cut.build()), "BMP file is truncated");
  EXPECT_EQ(bmp_error(not_bmp), "Not a BMP file (the signature is not \"BM\")");
  // The signature is right, so the missing header counts as truncation and not as another format.
  EXPECT_EQ(bmp_error(Bytes{'B', 'M'}), "BMP file is truncated");
}

TEST(PnmReader, AllSixKindsAndComments) {
  struct Case {
    std::string text;
    int flags;
    std::vector<int> first_row; // grey values, or red, green, blue per pixel
  };
  const int grey = PixelImage::GREY, bw = PixelImage::GREY | PixelImage::BILEVEL;
  // In P1 and P4 a 1 is black, so bits 1 0 1 give 0, 255, 0. Other samples scale to 255 by the
  // maximum value: 5 of 15 gives 85, and 32768 of 65535 rounds to 128. Above 255 a binary sample
  // takes two bytes, high byte first. Strings holding zero bytes state their length, as a bare
  // literal would end at the first one.
  const Case cases[] = {
      {"P1\n# a comment\n3 1\n1 0\n1", bw, {0, 255, 0}},
      {"P1 3 1 101", bw, {0, 255, 0}}, // digits may touch
      {"P2 2 1 # maxval next\n 4\n0 4", grey, {0, 255}},
      {"P2 2 1 65535 65535 32768", grey, {255, 128}},
      {"P3 1 1 255 10 20 30", PixelImage::RGB_ORDER, {10, 20, 30}},
      {"P4\n3 1\n\xa0", bw, {0, 255, 0}},
      {std::string("P5 2 1 255\n\x00\xff", 13), grey, {0, 255}},
      {std::string("P5 2 1 1023\n\x03\xff\x00\x00", 16), grey, {255, 0}},
      {std::string("P6 1 1 15\n\x0f\x00\x05", 13), PixelImage::RGB_ORDER, {255, 0, 85}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GP<PixelImage> image = pnm(c.text);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->flags(), c.flags);
    EXPECT_EQ(image->height(), 1);
    std::vector<int> row(image->row(0), image->row(0) + image->bytes_per_row());
    EXPECT_EQ(row, c.first_row);
  }
}

TEST(PnmReader, DefectsGiveClearMessages) {
  // The order of checks shows in the messages. The 10000 x 10000 image has 100 million pixels,
  // within the pixel budget, so it fails only because its 300 million bytes are not there.
  const std::pair<std::string, std::string> cases[] = {
      {"P7 1 1", "Not a PNM file (the magic is not P1 to P6)"},
      {"P5 1 1 70000\n\x00", "PNM maximum value must be between 1 and 65535"},
      {"P5 1 1 0\n\x00", "PNM maximum value must be between 1 and 65535"},
      {"P5 0 1 255\n", "Invalid image size 0 x 1"},
      {"P5 99999 1 255\n", "Image too large (99999 x 1 pixels)"},
      {"P5 100000000000 1 255\n", "PNM file has an invalid width (too large)"},
      {"P5 x 1 255\n", "PNM file has an invalid width"},
      {"P5 2 2 255\n\x01\x02\x03", "PNM file is truncated"},
      {"P5 2 1 255", "PNM file is truncated"},
      {"P2 2 1 10 3 11", "PNM sample value is above the maximum value"},
      {"P2 2 1 10 3", "PNM file is truncated"},
      {"P1 2 1 12", "PNM file has an invalid bit (not 0 or 1)"},
      {"P6 10000 10000 255\n", "PNM file is truncated"}, // checked before allocating
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(pnm_error(text), message) << text;
}

TEST(PnmReader, FirstOfTwoImagesAndTheLibraryEntryPoint) {
  const std::string two = "P5 1 1 255\n\x07P5 1 1 255\n\x09";
  // Samples 7 and 9 tell the images apart: reading must stop after the first one and ignore the
  // rest.
  GP<PixelImage> image = pnm(two);
  EXPECT_EQ(image->row(0)[0], 7);

  // The read-function entry point picks the reader by the first byte.
  struct Source {
    std::string data;
    size_t at = 0;
  } source{"P2 1 1 255 42"};
  // The lambda captures nothing and keeps its place in the Source passed as context. It returns
  // fewer bytes than asked near the end and 0 once the data is used up.
  auto read = [](void* context, void* buffer, int n) -> int {
    auto* s = static_cast<Source*>(context);
    n = std::min<int>(n, (int)(s->data.size() - s->at));
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    return n;
  };
  EXPECT_EQ(read_bmp_or_pnm(read, &source)->row(0)[0], 42);
  const Bytes bmp_bytes = bmp24().build();
  Source bmp_source{std::string(bmp_bytes.begin(), bmp_bytes.end())};
  EXPECT_EQ(rgb(*read_bmp_or_pnm(read, &bmp_source), 0, 0), (std::array<int, 3>{255, 0, 0}));
  // G starts neither format, so the choice itself must raise.
  Source other{"GIF89a"};
  EXPECT_THROW(read_bmp_or_pnm(read, &other), GException);
}
