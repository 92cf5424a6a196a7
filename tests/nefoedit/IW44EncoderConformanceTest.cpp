// The pictures the stand-alone conformance images were made from, encoded
// with the same settings (version, chrominance, delay, slices per chunk):
// our decoder reads every result, and it is about as small and as faithful
// as the reference file decoded by the same decoder.

#include "IW44EncoderTestUtil.h"

#include "io/StdioByteStream.h"
#include "pixel/PixelImage.h"
#include "readers/PnmReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace iw44_test;
using Chroma = IW44EncoderSettings::Chroma;

const std::string corpus = ORVEX_CONFORMANCE_DIR;

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The picture as a library pixmap (row 0 at the bottom).
GP<GPixmap> to_pixmap(const PixelImage& image) {
  GP<GPixmap> pm = new GPixmap(image.height(), image.width());
  uint8_t rgb[3];
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) {
      image.get_rgb(x, y, rgb);
      (*pm)[image.height() - 1 - y][x] = GPixel{rgb[2], rgb[1], rgb[0]};
    }
  return pm;
}

struct Case {
  const char* file;
  const char* source;
  Chroma chroma;
  int minor, delay;
  std::vector<int> slices;
};

const Case cases[] = {
    {"gray_m2.iw44", "gray_171x93.pgm", Chroma::None, 2, 0, {40, 40, 40}},
    {"gray_m0.iw44", "gray_171x93.pgm", Chroma::None, 0, 0, {120}},
    {"color_m0.iw44", "color_200x150.ppm", Chroma::Full, 0, 0, {50, 50}},
    {"color_m1.iw44", "color_200x150.ppm", Chroma::Full, 1, 0, {100}},
    {"color_m2_half_delay5.iw44", "color_200x150.ppm", Chroma::Half, 2, 5, {30, 40, 50}},
    {"color_m2_full.iw44", "color_200x150.ppm", Chroma::Full, 2, 0, {25, 25, 25, 45}},
    {"color_m2_full_delay12.iw44", "color_200x150.ppm", Chroma::Full, 2, 12, {20, 100}},
};

TEST(IW44EncoderConformance, SourcesEncodeLikeTheReferenceImages) {
  if (!std::filesystem::exists(corpus + "/sources"))
    GTEST_SKIP() << "conformance corpus not found at " << corpus;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    StdioByteStream in((corpus + "/sources/" + c.source).c_str(), "rb");
    GP<PixelImage> source = read_pnm(in);
    ASSERT_TRUE(source);
    GP<GPixmap> picture = to_pixmap(*source);

    IW44EncoderSettings s;
    s.chroma = c.chroma;
    s.minor = c.minor;
    s.chroma_delay = c.delay;
    s.chunk_slices = c.slices;
    const auto chunks = IW44Encoder::encode(*source, nullptr, s);
    MemoryByteStream file;
    IW44Encoder::write_file(file, chunks);
    GP<GCArray> bytes = file.get_data();
    std::string kind;
    GP<IWPixmap> ours = decode_file(
        std::vector<unsigned char>(bytes->data(), bytes->data() + bytes->size()), &kind);
    EXPECT_EQ(kind, c.chroma == Chroma::None ? "FORM:BM44" : "FORM:PM44");
    const std::vector<unsigned char> reference_file = read_file(corpus + "/" + c.file);
    GP<IWPixmap> reference = decode_file(reference_file, nullptr);
    ASSERT_EQ(ours->get_width(), reference->get_width());
    ASSERT_EQ(ours->get_height(), reference->get_height());
    EXPECT_EQ(ours->is_color(), reference->is_color());
    EXPECT_EQ(ours->get_serial(), reference->get_serial());

    const double our_psnr = compare(*picture, *ours->get_pixmap()).luma_psnr;
    const double ref_psnr = compare(*picture, *reference->get_pixmap()).luma_psnr;
    EXPECT_GT(our_psnr, ref_psnr - 1.0) << "ours " << our_psnr << " reference " << ref_psnr;
    // Same slices, so about the same size.
    EXPECT_LT(file.size(), static_cast<int>(reference_file.size()) * 21 / 20);
  }
}

} // namespace
