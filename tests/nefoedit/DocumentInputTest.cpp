// Nefo documents and IW44 images as conversion input: the first page comes
// back at 24 bits exactly as the decoder renders it, with the page's
// resolution; damaged documents give the decoder's message.
#include "core/GException.h"
#include "readers/InputToPixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path conformance = ORVEX_CONFORMANCE_DIR;

// A P5 or P6 file of the corpus: width, height, maxval and samples.
struct Pnm {
  int width = 0, height = 0, maxval = 0, channels = 0;
  std::vector<uint8_t> samples;
};

Pnm read_pnm_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Pnm p;
  in >> magic >> p.width >> p.height >> p.maxval;
  in.get();
  p.channels = magic == "P6" ? 3 : 1;
  p.samples.resize((size_t)p.width * p.height * p.channels);
  in.read(reinterpret_cast<char*>(p.samples.data()), (std::streamsize)p.samples.size());
  return p;
}

// The expected RGB of one pixel: PGM renders count ink (0 is white), and
// where shapes overlap the count may go past maxval (still black).
void expected_rgb(const Pnm& p, int x, int y, uint8_t rgb[3]) {
  const size_t i = ((size_t)y * p.width + x) * p.channels;
  if (p.channels == 3) {
    rgb[0] = p.samples[i], rgb[1] = p.samples[i + 1], rgb[2] = p.samples[i + 2];
  } else {
    const int ink = std::min<int>(p.samples[i], p.maxval);
    rgb[0] = rgb[1] = rgb[2] = (uint8_t)(255 - ink * 255 / p.maxval);
  }
}

std::string message_of(const std::filesystem::path& path) {
  try {
    inputtopixel("-", 1, path.c_str(), 100);
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no error)";
}

} // namespace

TEST(DocumentInput, FirstPageMatchesTheRender) {
  if (!std::filesystem::exists(conformance / "manifest.json"))
    GTEST_SKIP() << "conformance folder not found: " << conformance;
  struct Case {
    const char* file;
    const char* render; // the whole page at subsample 1
    int dpi;
  };
  const Case cases[] = {
      {"bilevel.nefo", "bilevel.bitmap.s1.r0_0_400_300.pgm", 400},   // mask only
      {"compound.nefo", "compound.pixmap.s1.r0_0_400_288.ppm", 300}, // all layers
      {"gray_m2.iw44", "gray_m2.pixmap.s1.r0_0_171_93.ppm", 100},    // grey IW44
      {"color_m2_full.iw44", "color_m2_full.pixmap.s1.r0_0_200_150.ppm", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A resolution given for images without one must not replace the page's.
    GP<PixelImage> image = inputtopixel("-", 1, (conformance / c.file).c_str(), 72);
    const Pnm expect = read_pnm_file(conformance / c.render);
    ASSERT_EQ(image->width(), expect.width);
    ASSERT_EQ(image->height(), expect.height);
    EXPECT_EQ(image->bytes_per_pixel(), 3);
    EXPECT_EQ(image->xdpi(), c.dpi);
    EXPECT_EQ(image->ydpi(), c.dpi);
    int wrong = 0;
    for (int y = 0; y < expect.height; y++)
      for (int x = 0; x < expect.width; x++) {
        uint8_t want[3];
        expected_rgb(expect, x, y, want);
        const uint8_t* got = image->row(y) + 3 * x;
        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(DocumentInput, DamagedDocumentsGiveTheDecoderMessage) {
  if (!std::filesystem::exists(conformance / "manifest.json"))
    GTEST_SKIP() << "conformance folder not found: " << conformance;
  EXPECT_EQ(message_of(conformance / "err_mangled.nefo"),
            "Corrupted IFF file (Mangled chunk boundaries)");
  EXPECT_EQ(message_of(conformance / "err_truncated_chunk.nefo"), "EOF");
}
