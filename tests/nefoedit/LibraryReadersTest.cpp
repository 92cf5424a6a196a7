/*
 * Builds small TIFF, GIF and JPEG files in memory, decodes them with the readers and compares
 * pixels, flags, resolutions and error messages with hand-computed values. The TIFF, GIF and JPEG
 * tests call one reader directly on a MemoryInput. The InputToPixel tests go through the common
 * entry points instead, with real files in a temporary directory or with cut byte ranges, so that
 * the choice of reader is covered too. Refusals are part of the contract: bad input has to end in
 * a GException, and several tests pin its exact text.
 */
#include "TestImages.h"
#include "readers/GifReader.h"
#include "readers/InputToPixel.h"
#include "readers/JpegReader.h"
#include "readers/TiffReader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace test_images;

namespace {

// Pages count from 1. The name "test.tif" is not opened; it only labels the input and comes back
// in the text of open errors.
GP<PixelImage> tiff(const Bytes& data, int page = 1) {
  MemoryInput in(data.data(), data.size());
  return tifftopixel(in, page, "test.tif");
}

// Returns a visible marker instead of an empty string when decoding succeeds, so a failed
// comparison shows that nothing was thrown. Exceptions of other types pass through and fail the
// test.
std::string tiff_error(const Bytes& data, int page = 1) {
  try {
    tiff(data, page);
  } catch (const GException& e) {
    return e.get_message();
  }
  return "no error";
}

// Takes one byte per pixel, so it suits grey images only; a colour row holds three bytes per
// pixel. The values become int so that a failed comparison prints numbers, not characters.
std::vector<std::vector<int>> grey_rows(const PixelImage& image) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < image.height(); ++y)
    rows.emplace_back(image.row(y), image.row(y) + image.width());
  return rows;
}

std::array<int, 3> rgb(const PixelImage& image, int x, int y) {
  uint8_t c[3];
  image.get_rgb(x, y, c);
  return {c[0], c[1], c[2]};
}

} // namespace

TEST(TiffReader, BilevelMinIsWhiteAndCentimetreResolution) {
  Tiff t;
  // Nine one-bit pixels need a second byte in each row, so the step across a byte boundary is
  // tested as well.
  t.width = 9, t.height = 2, t.bits = 1, t.photometric = 0; // 0 bits are white
  // Unit 3 counts pixels per centimetre: 118.11 * 2.54 = 299.9994, which has to be rounded, since
  // cutting it off would give 299.
  t.resolution_unit = 3, t.xres = 118.11f, t.yres = 118.11f;
  // Pixel (0, 0) stores bit 0 and must read 255; pixel (0, 1) stores bit 1 and must read 0.
  t.sample = [](int x, int y, int) { return (unsigned)((x + y) % 2); };
  GP<PixelImage> image = tiff(t.build());
  EXPECT_EQ(image->flags(), PixelImage::GREY | PixelImage::BILEVEL | PixelImage::HAS_RESOLUTION);
  EXPECT_EQ(image->xdpi(), 300);
  EXPECT_EQ(image->ydpi(), 300);
  EXPECT_EQ(grey_rows(*image)[0], (std::vector<int>{255, 0, 255, 0, 255, 0, 255, 0, 255}));
  EXPECT_EQ(grey_rows(*image)[1][0], 0);

  // Unit 1 (no absolute unit) or a zero resolution: none.
  t.resolution_unit = 1;
  EXPECT_FALSE(tiff(t.build())->has(PixelImage::HAS_RESOLUTION));
  t.resolution_unit = 2, t.xres = 0;
  EXPECT_FALSE(tiff(t.build())->has(PixelImage::HAS_RESOLUTION));
  // Unit 2 is still set, so these are plain dots per inch; the unequal values show that the
  // vertical resolution is read from its own tag.
  t.xres = 200, t.yres = 100;
  EXPECT_EQ(tiff(t.build())->ydpi(), 100);
}

TEST(TiffReader, SampleDepthsAreScaledToEightBits) {
  struct Case {
    int bits;
    unsigned value;
    int expected;
  };
  // The full range of each depth maps to 0..255, rounded to nearest: 5 of 7 gives 5 * 255 / 7 =
  // 182.1, so 182, and 64 of 127 gives 128.5, so 129, where truncation would give 128. Sixteen-bit
  // samples keep their high byte, 0xab of 0xabcd.
  const Case cases[] = {{2, 2, 170}, {3, 5, 182},  {4, 9, 153}, {5, 31, 255},
                        {6, 1, 4},   {7, 64, 129}, {8, 77, 77}, {16, 0xabcd, 0xab}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Tiff t;
    t.width = 3, t.bits = c.bits;
    // Only the middle pixel is set, so a sample taken from the wrong bit position shows up as a
    // wrong value there or in its right neighbour.
    t.sample = [&](int x, int, int) { return x == 1 ? c.value : 0u; };
    GP<PixelImage> image = tiff(t.build());
    EXPECT_EQ(image->row(0)[1], c.expected);
    EXPECT_EQ(image->row(0)[2], 0);
    t.photometric = 0; // inverted grey
    // Inversion comes on top of the scaling: the 2-bit value 2 reads 170 normally and 255 - 170 =
    // 85 here.
    EXPECT_EQ(tiff(t.build())->row(0)[1], 255 - c.expected);
  }
}

TEST(TiffReader, ColourLayouts) {
  // Expected colour of pixel (x, y): red = 10x, green = 12y, blue = 7.
  auto colour = [](int x, int y, int s) {
    return (unsigned)(s == 0 ? 10 * x : s == 1 ? 12 * y : 7);
  };
  struct Case {
    const char* name;
    int spp, planar, tile, bits;
  };
  // With tiles of 16, a picture of 21 x 18 needs two by two of them, and those on the right and
  // bottom edges are only partly filled. The reader must drop their padding.
  const Case cases[] = {{"interleaved", 3, 1, 0, 8},   {"with alpha", 4, 1, 0, 8},
                        {"planar", 3, 2, 0, 8},        {"tiles", 3, 1, 16, 8},
                        {"planar tiles", 3, 2, 16, 8}, {"16 bits", 3, 1, 0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tiff t;
    t.width = 21, t.height = 18, t.photometric = 2;
    t.spp = c.spp, t.planar = c.planar, t.tile = c.tile, t.bits = c.bits;
    t.sample = [&](int x, int y, int s) {
      // The fourth sample gets a value of its own, 99, which must not appear in any colour
      // channel.
      unsigned v = s < 3 ? colour(x, y, s) : 99u;
      // The low byte 0x55 is noise that the reduction to eight bits has to drop: 200 is stored as
      // 0xc855 and must read 200 again.
      return c.bits == 16 ? v << 8 | 0x55 : v;
    };
    GP<PixelImage> image = tiff(t.build());
    ASSERT_EQ(image->width(), 21);
    ASSERT_EQ(image->height(), 18);
    // The points are chosen by tile: (0, 0) lies in the first, (20, 0) in the right one, (3, 17)
    // in the lower one, and (17, 16) and (20, 17) in the corner one. The largest values, 10 * 20 =
    // 200 and 12 * 17 = 204, still fit in a byte.
    for (auto [x, y] : {std::pair{0, 0}, {20, 0}, {3, 17}, {17, 16}, {20, 17}})
      EXPECT_EQ(rgb(*image, x, y), (std::array<int, 3>{10 * x, 12 * y, 7})) << x << "," << y;
  }

  // Palettes: 16-bit entries keep their high byte, indexes are not scaled.
  Tiff pal;
  pal.width = 2, pal.bits = 4, pal.photometric = 3;
  // Four bits give 16 entries per channel, stored as all reds, then all greens, then all blues.
  // Colour 5 therefore sits at 5, 21 and 37.
  pal.colormap.assign(48, 0);
  pal.colormap[5] = 0xff00, pal.colormap[16 + 5] = 0x8000, pal.colormap[32 + 5] = 0x1234;
  pal.sample = [](int x, int, int) { return x ? 5u : 0u; };
  GP<PixelImage> image = tiff(pal.build());
  EXPECT_EQ(image->flags(), PixelImage::RGB_ORDER);
  EXPECT_EQ(rgb(*image, 1, 0), (std::array<int, 3>{255, 128, 0x12}));
  EXPECT_EQ(rgb(*image, 0, 0), (std::array<int, 3>{0, 0, 0}));
}

TEST(TiffReader, EveryOrientationShowsThePictureUpright) {
  // The upright picture is 3 wide and 2 high: value 10 * (y * 3 + x) + 1.
  const std::vector<std::vector<int>> upright = {{1, 11, 21}, {31, 41, 51}};
  auto value = [&](int x, int y) { return (unsigned)upright[y][x]; };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    Tiff t;
    const bool turned = orientation >= 5;
    // Orientations 5 to 8 exchange rows and columns, so the stored picture is 2 wide and 3 high
    // while the decoded one stays 3 x 2.
    t.width = turned ? 2 : 3, t.height = turned ? 3 : 2, t.orientation = orientation;
    // Stored sample (c, r) for each orientation's meaning of row 0 and column 0.
    t.sample = [&](int c, int r, int) -> unsigned {
      // Each case gives the upright pixel that is stored at column c, row r. For orientation 6,
      // stored row 0 is value(2, 0), value(2, 1), that is 21, 51: the right column of the upright
      // picture, read downwards.
      switch (orientation) {
      case 2:
        return value(2 - c, r);
      case 3:
        return value(2 - c, 1 - r);
      case 4:
        return value(c, 1 - r);
      case 5:
        return value(r, c);
      case 6:
        return value(2 - r, c);
      case 7:
        return value(2 - r, 1 - c);
      case 8:
        return value(r, 1 - c);
      default:
        return value(c, r);
      }
    };
    EXPECT_EQ(grey_rows(*tiff(t.build())), upright);
  }
}

TEST(TiffReader, PagesAndRefusals) {
  Tiff t;
  t.width = 2, t.pages = 3; // page p has value p - 1
  Bytes three = t.build();
  MemoryInput in(three.data(), three.size());
  EXPECT_EQ(tiff_page_count(in, "x"), 3);
  EXPECT_EQ(tiff(three, 3)->row(0)[0], 2);
  EXPECT_EQ(tiff_error(three, 4), "TIFF file has no page 4");

  // Each of these files departs from the supported layouts in its own way, so that each refusal
  // can be matched with its own message.
  Tiff cmyk;
  cmyk.spp = 4, cmyk.photometric = 5;
  Tiff two_channels;
  two_channels.spp = 2;
  Tiff planar_grey;
  planar_grey.spp = 3, planar_grey.planar = 2, planar_grey.photometric = 1;
  Tiff deep;
  deep.bits = 12;
  Tiff rgb_one;
  rgb_one.photometric = 2;
  Tiff mask;
  mask.bits = 1, mask.photometric = 4;
  EXPECT_EQ(tiff_error(cmyk.build()), "can't handle CMYK (separated) TIFF images\r\n");
  EXPECT_EQ(tiff_error(two_channels.build()),
            "can only handle 1-channel gray scale or 1- or 3-channel color\r\n");
  EXPECT_EQ(tiff_error(planar_grey.build()), "can only handle separate planes with RGB data\r\n");
  EXPECT_EQ(tiff_error(deep.build()), "bits/sample is too large\r\n");
  EXPECT_EQ(tiff_error(rgb_one.build()),
            "can only handle 1-channel gray scale or 1- or 3-channel color\r\n");
  EXPECT_EQ(tiff_error(mask.build()), "don't know how to handle PHOTOMETRIC_MASK\r\n");
  // The data stop before the directory offset that would complete the eight-byte header, so
  // opening already fails. The text in brackets is libtiff's own.
  EXPECT_EQ(tiff_error(bytes_of("II*\0")),
            "error opening 'test.tif' as TIFF file (libtiff: Cannot read TIFF header)");

  // Data cut short: a bad read, never a crash.
  Tiff big;
  big.width = 64, big.height = 64;
  big.sample = [](int x, int y, int) { return (unsigned)(x ^ y); };
  Bytes cut = big.build();
  cut.resize(cut.size() / 2);
  EXPECT_NE(tiff_error(cut), "no error");
}

TEST(GifReader, GreyAndColourPalettes) {
  std::vector<uint8_t> indexes(4 * 9);
  // The width is 4 too, so every row holds the indexes 0, 1, 2, 3 and must decode to the greys 0,
  // 64, 128, 255.
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i % 4;
  const std::vector<uint32_t> greys = {0x000000, 0x404040, 0x808080, 0xffffff};
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    Bytes data = write_gif(4, 9, greys, indexes, interlaced);
    MemoryInput in(data.data(), data.size());
    GP<PixelImage> image = giftopixel(in);
    EXPECT_EQ(image->flags(), PixelImage::GREY);
    // In an interlaced file of nine rows, rows 0 and 8 are stored in the first pass and row 3 in
    // the last.
    for (int y : {0, 3, 8}) EXPECT_EQ(grey_rows(*image)[y], (std::vector<int>{0, 64, 128, 255}));
  }
  // One entry that is not grey makes the whole image colour.
  std::vector<uint32_t> one_colour = greys;
  // The blue byte is one less than the other two, the smallest possible departure from grey.
  one_colour[3] = 0xfffffe;
  Bytes data = write_gif(4, 9, one_colour, indexes, false);
  MemoryInput in(data.data(), data.size());
  GP<PixelImage> image = giftopixel(in);
  EXPECT_EQ(image->flags(), PixelImage::RGB_ORDER);
  EXPECT_EQ(rgb(*image, 3, 2), (std::array<int, 3>{255, 255, 254}));
  EXPECT_EQ(rgb(*image, 1, 2), (std::array<int, 3>{64, 64, 64}));

  // Black and white only: bilevel.
  Bytes bw = write_gif(2, 1, {0x000000, 0xffffff}, {1, 0}, false);
  MemoryInput bw_in(bw.data(), bw.size());
  EXPECT_EQ(giftopixel(bw_in)->flags(), PixelImage::GREY | PixelImage::BILEVEL);

  Bytes cut = data;
  // A GIF ends with a one-byte block terminator and a one-byte trailer, so losing six bytes also
  // removes compressed pixel data.
  cut.resize(cut.size() - 6);
  MemoryInput cut_in(cut.data(), cut.size());
  EXPECT_THROW(giftopixel(cut_in), GException);
  // Passes giflib's test for the leading letters "GIF", but the two bytes after the six-byte
  // signature are too few for the seven-byte screen descriptor.
  const Bytes not_gif = bytes_of("GIF12345");
  MemoryInput bad(not_gif.data(), not_gif.size());
  try {
    giftopixel(bad);
    ADD_FAILURE();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(),
                 "the GIF file is damaged (giflib: No screen descriptor detected)");
  }
}

TEST(JpegReader, GreyAndColourRowsInOrder) {
  // Top half dark, bottom half light: the row order must survive.
  std::vector<uint8_t> grey(16 * 16);
  // The first 128 samples are rows 0 to 7 of 16 pixels each. The two tones meet on the edge of an
  // 8 x 8 block, so neither spills into the other's blocks.
  for (int i = 0; i < 256; ++i) grey[i] = i < 128 ? 20 : 230;
  Bytes data = write_jpeg(16, 16, 1, grey);
  MemoryInput in(data.data(), data.size());
  GP<PixelImage> image = jpgtopixel(in);
  EXPECT_EQ(image->flags(), PixelImage::GREY); // no resolution of its own
  // JPEG is lossy even at quality 100, hence a tolerance; the colour checks below allow one more
  // because the samples also pass through YCbCr and back.
  EXPECT_NEAR(image->row(0)[0], 20, 3);
  EXPECT_NEAR(image->row(15)[15], 230, 3);

  std::vector<uint8_t> colour(16 * 16 * 3);
  for (int i = 0; i < 256; ++i) colour[3 * i] = 200, colour[3 * i + 1] = 30, colour[3 * i + 2] = 90;
  data = write_jpeg(16, 16, 3, colour);
  MemoryInput cin(data.data(), data.size());
  image = jpgtopixel(cin);
  EXPECT_EQ(image->flags(), PixelImage::RGB_ORDER);
  auto c = rgb(*image, 8, 8);
  EXPECT_NEAR(c[0], 200, 4);
  EXPECT_NEAR(c[1], 30, 4);
  EXPECT_NEAR(c[2], 90, 4);

  // libjpeg by itself only warns about a premature end and carries on with an invented end marker.
  // The reader has to turn this into an exception.
  Bytes cut(data.begin(), data.begin() + data.size() / 2);
  MemoryInput cut_in(cut.data(), cut.size());
  try {
    jpgtopixel(cut_in);
    ADD_FAILURE();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "the JPEG file ends early (libjpeg: Premature end of JPEG file)");
  }
}

TEST(InputToPixel, DispatchResolutionAndRefusals) {
  TempDir dir;
  std::vector<uint8_t> grey(8 * 8, 100);
  const std::string jfif = dir.file("a.jpg", write_jpeg(8, 8, 1, grey));
  const std::string exif = dir.file("b.jpg", write_jpeg(8, 8, 1, grey, true));
  const std::string pdf = dir.file("c.pdf", bytes_of("%PDF-1.4\n"));
  const std::string ps = dir.file("d.ps", bytes_of("%!PS-Adobe\n"));
  const std::string empty = dir.file("e.bin", {});
  // Starts with a percent sign just like the PDF and PostScript files, yet must be read as a PGM
  // once its leading comment lines are skipped.
  const std::string pgm = dir.file("f.pgm", bytes_of("%%comment\n%more\nP2 1 1 255 9"));
  const std::string nefo = dir.file("g.nefo", bytes_of("ZANTFORM\0\0\0\4NEFO"));
  Tiff t;
  t.resolution_unit = 2, t.xres = 600, t.yres = 600;
  const std::string tif = dir.file("h.tif", t.build());

  // A JPEG has no resolution of its own: it gets the given one.
  GP<PixelImage> image = inputtopixel("-", 1, jfif.c_str(), 100);
  EXPECT_EQ(image->xdpi(), 100);
  EXPECT_TRUE(image->has(PixelImage::HAS_RESOLUTION));
  EXPECT_EQ(inputtopixel("-", 1, tif.c_str(), 100)->xdpi(), 600);
  EXPECT_EQ(inputtopixel("-", 1, pgm.c_str(), 100)->row(0)[0], 9);
  EXPECT_EQ(count_input_pages(tif.c_str()), 1);
  EXPECT_EQ(count_input_pages(jfif.c_str()), 1);
  // Camera files carry an Exif header instead of a JFIF one.
  GP<PixelImage> camera = inputtopixel("-", 1, exif.c_str(), 100);
  EXPECT_EQ(camera->width(), 8);
  EXPECT_NEAR(camera->row(0)[0], grey[0], 1);

  const std::pair<std::string, std::string> refusals[] = {
      {pdf, "Unable to decode this file"},
      {ps, "Unable to decode this file"},
      {empty, "Unable to decode this file"},
      {dir.path + "/missing.bmp", "Unable to decode this file"},
      {nefo, "EOF"}, // a truncated document: the decoder's message
  };
  // The exact text matters: a foreign format, an empty file and a missing file all end in the same
  // general message, while the document decoder's own message has to come through unchanged.
  for (const auto& [path, message] : refusals) {
    try {
      inputtopixel("-", 1, path.c_str(), 100);
      ADD_FAILURE() << path;
    } catch (const GException& e) {
      EXPECT_STREQ(e.get_message(), message.c_str()) << path;
    }
  }
  try {
    // Asking for a second page must be an error and not quietly return the only image.
    inputtopixel("-", 2, jfif.c_str(), 100);
    ADD_FAILURE();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "Random page access is not allowed for non-TIFF files.");
  }
  // An empty name takes the default one.
  EXPECT_EQ(inputtopixel(jfif.c_str(), 1, "", 75)->xdpi(), 75);
}

TEST(InputToPixel, EveryTruncationGivesAMessageOrAnImage) {
  Bmp rle;
  rle.width = 5, rle.height = 3, rle.bits = 8, rle.compression = 1;
  rle.palette = {0, 0xffffff, 0xff0000};
  rle.pixels = {3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 2, 1, 1, 0, 1};
  Tiff tiled;
  tiled.width = 20, tiled.height = 20, tiled.spp = 3, tiled.photometric = 2, tiled.tile = 16;
  tiled.compression = 8;
  tiled.sample = [](int x, int y, int s) { return (unsigned)(x * y + s); };
  std::vector<uint8_t> samples(24 * 8 * 3, 90);
  const Bytes files[] = {rle.build(),
                         bytes_of("P6 2 2 65535\n012345678901234567890123"),
                         bytes_of("P3 2 1 255 1 2 3 4 5 6"),
                         write_gif(3, 3, {0, 0xff0000}, {0, 1, 0, 1, 0, 1, 0, 1, 0}, true),
                         write_jpeg(24, 8, 3, samples),
                         tiled.build()};
  for (const Bytes& file : files) {
    int failures = 0;
    // Stops one byte short of the whole file, so every input is incomplete, beginning with the
    // empty one at n = 0.
    for (size_t n = 0; n < file.size(); ++n) {
      MemoryInput in(file.data(), n);
      try {
        GP<PixelImage> image = read_input_image(in, "cut", 1, 100);
        // Both outcomes are allowed, but a null image without an exception is not, nor is an
        // exception with an empty message.
        EXPECT_TRUE(image);
      } catch (const GException& e) {
        EXPECT_STRNE(e.get_message(), "");
        ++failures;
      }
    }
    // Nearly every prefix is refused (a lost GIF trailer, say, is harmless).
    EXPECT_GT(failures, (int)file.size() * 9 / 10);
  }
}
