// Every real input file through detection and reading, and the variants of
// one picture against each other.
#include "readers/FormatDetection.h"
#include "readers/InputToPixel.h"
#include "readers/JpegReader.h"
#include "readers/TiffReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path inputs = ORVEX_INPUTS_DIR;

#define REQUIRE_INPUTS()                                                                           \
  if (!fs::is_directory(inputs)) GTEST_SKIP() << "no input images at " << inputs

GP<PixelImage> read(const std::string& relative) {
  return inputtopixel("-", 1, (inputs / relative).c_str(), 100);
}

std::string error_of(const fs::path& path) {
  try {
    inputtopixel("-", 1, path.c_str(), 100);
  } catch (const GException& e) {
    return e.get_message();
  }
  return "";
}

// Largest and mean absolute difference of two pictures of the same size, over
// red, green and blue.
struct Difference {
  int max = 0;
  double mean = 0;
};
Difference compare(const PixelImage& a, const PixelImage& b) {
  Difference d;
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  if (a.width() != b.width() || a.height() != b.height()) return {999, 999};
  long long sum = 0;
  if (a.is_grey() && b.is_grey()) { // the common case of the large pages, fast
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        int e = std::abs(a.row(y)[x] - b.row(y)[x]);
        d.max = std::max(d.max, e);
        sum += e;
      }
    d.mean = (double)sum / ((double)a.width() * a.height());
    return d;
  }
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      uint8_t p[3], q[3];
      a.get_rgb(x, y, p);
      b.get_rgb(x, y, q);
      for (int c = 0; c < 3; ++c) {
        int e = std::abs(p[c] - q[c]);
        d.max = std::max(d.max, e);
        sum += e;
      }
    }
  d.mean = (double)sum / (3.0 * a.width() * a.height());
  return d;
}

} // namespace

TEST(InputFiles, EveryFileIsDetectedAndReadOrRefusedClearly) {
  REQUIRE_INPUTS();
  // Files a reader refuses on purpose, with the reason.
  const std::map<std::string, std::string> refused = {
      {"formats/derived_jpeg__fruits-cmyk.jpg", "this is not a RGB or GRAYSCALE bitmap"},
      {"formats/derived_tiff__fruits-cmyk.tif", "can't handle CMYK (separated) TIFF images\r\n"},
      {"formats/derived_tiff__fruits-float32.tif", "bits/sample is too large\r\n"},
      {"formats/skimage__multipage_rgb.tif", "bits/sample is too large\r\n"},
      {"formats/jbigkit__multi.pgm", "PNM maximum value must be between 1 and 65535"},
  };
  const std::map<std::string, int> by_extension = {
      {".bmp", FORMAT_BMP},   {".gif", FORMAT_GIF}, {".jpg", FORMAT_JPEG}, {".tif", FORMAT_TIFF},
      {".tiff", FORMAT_TIFF}, {".pbm", FORMAT_PNM}, {".pgm", FORMAT_PNM},  {".ppm", FORMAT_PNM}};
  int files = 0;
  for (const char* folder : {"formats", "bilevel", "gray", "compound", "photo"}) {
    for (const auto& entry : fs::directory_iterator(inputs / folder)) {
      const fs::path& path = entry.path();
      const std::string name = std::string(folder) + "/" + path.filename().string();
      // The largest pages are read in their own tests.
      if (entry.file_size() > 3000000 || name.find("600dpi") != std::string::npos) continue;
      SCOPED_TRACE(name);
      ++files;
      std::FILE* file = std::fopen(path.c_str(), "rb");
      const int format = nefomagic(file, 0, true);
      std::fclose(file);
      auto known = refused.find(name);
      if (known != refused.end()) {
        EXPECT_EQ(error_of(path), known->second);
        continue;
      }
      EXPECT_EQ(format, by_extension.at(path.extension().string()));
      GP<PixelImage> image;
      EXPECT_NO_THROW(image = read(name));
      if (!image) continue;
      EXPECT_GT(image->width(), 0);
      EXPECT_EQ(image->flags() & (PixelImage::BOTTOM_UP | PixelImage::BGR_ORDER), 0);
      EXPECT_TRUE(image->has(PixelImage::HAS_RESOLUTION));
      if (std::string(folder) == "bilevel") {
        EXPECT_TRUE(image->has(PixelImage::BILEVEL));
      }
    }
  }
  EXPECT_GT(files, 100);
}

TEST(InputFiles, CorruptFilesGiveMessages) {
  REQUIRE_INPUTS();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(inputs / "corrupt")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    EXPECT_NE(error_of(entry.path()), "");
  }
  EXPECT_GT(files, 5);
  EXPECT_EQ(error_of(inputs / "corrupt/bmp-huge-dims.bmp"),
            "Image too large (1000000 x 1000000 pixels)");
  EXPECT_EQ(error_of(inputs / "corrupt/hands-trunc50.jpg"),
            "the JPEG file ends early (libjpeg: Premature end of JPEG file)");
}

TEST(InputFiles, VariantsOfOnePictureAgree) {
  REQUIRE_INPUTS();
  GP<PixelImage> reference = read("formats/derived_bmp__fruits-v5-24.bmp");
  ASSERT_EQ(reference->width(), 512);
  ASSERT_EQ(reference->height(), 480);
  struct Variant {
    const char* file;
    int max;     // largest difference of one sample
    double mean; // mean difference
  };
  const Variant variants[] = {
      {"formats/derived_bmp__fruits-os2-24.bmp", 0, 0},
      {"formats/derived_bmp__fruits-v5-32-alpha.bmp", 0, 0},
      {"formats/derived_pnm__fruits-comments.ppm", 0, 0},
      {"formats/derived_pnm__fruits-16bit.ppm", 0, 0},
      {"formats/derived_tiff__fruits-rgba.tif", 0, 0},
      {"formats/derived_tiff__fruits-rgb16-lzw.tif", 1, 0.5},
      // The same JPEG data; the reference was decoded with an integer DCT.
      {"photo/fruits.jpg", 4, 0.1},
      {"formats/derived_jpeg__fruits-arithmetic.jpg", 4, 0.1},
      {"formats/derived_jpeg__fruits-restart2.jpg", 4, 0.1},
      {"formats/derived_bmp__fruits-rgb565.bmp", 8, 4}, // 5 and 6-bit fields
      {"formats/derived_jpeg__fruits-444.jpg", 80, 3},  // re-encoded
      {"formats/derived_jpeg__fruits-422.jpg", 120, 4}, // re-encoded, half chroma
      {"formats/derived_bmp__fruits-os2-8.bmp", 80, 8}, // 256 colours
      {"formats/derived_tiff__fruits-palette8.tif", 80, 8},
      {"formats/derived_bmp__fruits-rle8.bmp", 120, 12}, // 256 colours, other palette
      {"formats/derived_gif__fruits-64-transparent.gif", 140, 16},
      {"formats/derived_bmp__fruits-pal4.bmp", 160, 30},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.file);
    Difference d = compare(*reference, *read(v.file));
    EXPECT_LE(d.max, v.max);
    EXPECT_LE(d.mean, v.mean);
  }
  // Grey variants agree with each other.
  GP<PixelImage> grey = read("formats/derived_tiff__fruits-gray8-lzw.tif");
  EXPECT_TRUE(grey->is_grey());
  EXPECT_LE(compare(*grey, *read("formats/derived_bmp__fruits-gray8.bmp")).mean, 2);
  for (const char* file : {"formats/derived_tiff__fruits-gray16-bigendian.tif",
                           "formats/derived_pnm__fruits-maxval1023.pgm"}) {
    SCOPED_TRACE(file);
    EXPECT_LE(compare(*grey, *read(file)).max, 1);
  }
  EXPECT_LE(compare(*grey, *read("formats/derived_pnm__fruits-maxval15.pgm")).max, 9);
  EXPECT_LE(compare(*grey, *read("formats/derived_jpeg__fruits-gray.jpg")).mean, 3);
}

TEST(InputFiles, BilevelVariantsAndTiffLayoutsAgree) {
  REQUIRE_INPUTS();
  GP<PixelImage> page = read("bilevel/ccitt1.pbm");
  for (const char* file :
       {"formats/derived_tiff__ccitt1-g4.tif", "formats/derived_tiff__ccitt1-g3-1d.tif",
        "formats/derived_tiff__ccitt1-g3-2d-fill.tif",
        "formats/derived_tiff__ccitt1-g4-lsb2msb.tif",
        "formats/derived_tiff__ccitt1-none-minisblack.tif",
        "formats/derived_tiff__ccitt1-none-miniswhite.tif",
        "formats/derived_tiff__ccitt1-packbits.tif",
        "formats/derived_tiff__ccitt1-8-multipage-g4.tif",
        "formats/derived_gif__ccitt1-bilevel.gif"}) {
    SCOPED_TRACE(file);
    GP<PixelImage> other = read(file);
    EXPECT_TRUE(other->has(PixelImage::BILEVEL));
    EXPECT_EQ(compare(*page, *other).max, 0);
  }
  // A 600 dpi page stored with 0 as white: bilevel, mostly white.
  GP<PixelImage> fine = read("bilevel/gs9cm-p10-600dpi-g4.tif");
  EXPECT_EQ(fine->flags(), PixelImage::GREY | PixelImage::BILEVEL | PixelImage::HAS_RESOLUTION);
  long long white = 0;
  for (int y = 0; y < fine->height(); y += 7)
    white += std::count(fine->row(y), fine->row(y) + fine->width(), 255);
  EXPECT_GT(white, 0.9 * fine->width() * ((fine->height() + 6) / 7));

  const std::string multi = (inputs / "formats/derived_tiff__ccitt1-8-multipage-g4.tif").string();
  EXPECT_EQ(count_input_pages(multi.c_str()), 8);
  EXPECT_EQ(inputtopixel("-", 8, multi.c_str(), 100)->width(), 1728);
  EXPECT_EQ(
      inputtopixel("-", 1, (inputs / "formats/derived_tiff__ccitt1-g4.tif").c_str(), 100)->xdpi(),
      200);

  // The same photo as JPEG, JPEG in TIFF, planar RGB and orientation 6.
  GP<PixelImage> hands = read("formats/derived_tiff__hands-rgb-planar-separate.tif");
  EXPECT_LE(compare(*read("compound/hands.jpg"), *hands).max, 4);
  EXPECT_LE(compare(*read("formats/derived_tiff__hands-jpeg-ycbcr.tif"), *hands).mean, 3);
  GP<PixelImage> turned = read("formats/derived_tiff__hands-orient6.tif");
  ASSERT_EQ(turned->width(), hands->height());
  // Orientation 6 stores the picture turned: shown upright it is the planar
  // file turned a quarter clockwise.
  EXPECT_EQ(compare(*turned, *hands->rotate(270, hands->height(), hands->width())).max, 0);
}
