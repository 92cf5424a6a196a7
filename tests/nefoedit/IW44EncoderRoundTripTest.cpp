// Encoding with the wavelet encoder and decoding with our decoder: fidelity
// at the highest quality, progressive chunks, headers, masks, size targets
// and refused inputs.

#include "IW44EncoderTestUtil.h"

#include "image/GBitmap.h"
#include "io/MemoryByteStream.h"
#include "pixel/PixelImage.h"

#include <gtest/gtest.h>

namespace {

using namespace iw44_test;
using Chroma = IW44EncoderSettings::Chroma;

IW44EncoderSettings best(Chroma chroma) {
  IW44EncoderSettings s;
  s.quality = 100;
  s.chroma = chroma;
  return s;
}

struct Size {
  int w, h;
};
// Odd sizes, a single pixel, and 4 samples per row or column at the
// coarsest scale (the lifting case where the last odd sample is not updated).
const Size sizes[] = {{1, 1},   {2, 3},  {5, 3},  {4, 4},   {33, 65},
                      {60, 56}, {64, 4}, {4, 64}, {97, 101}};

TEST(IW44EncoderRoundTrip, HighestQualityIsWithinAFewLevels) {
  for (const Size& sz : sizes) {
    GP<GPixmap> picture = make_picture(sz.w, sz.h, sz.w * 31 + sz.h);
    for (Chroma chroma : {Chroma::Full, Chroma::None}) {
      const auto chunks = IW44Encoder::encode(*picture, nullptr, best(chroma));
      GP<IWPixmap> image = decode_chunks(chunks);
      ASSERT_EQ(image->get_width(), sz.w);
      ASSERT_EQ(image->get_height(), sz.h);
      EXPECT_EQ(image->is_color(), chroma == Chroma::Full);
      GP<GPixmap> out = image->get_pixmap();
      if (chroma == Chroma::None) {
        // Grey: each channel is the luminance of the input.
        GP<GPixmap> gray = new GPixmap(sz.h, sz.w);
        for (int y = 0; y < sz.h; y++)
          for (int x = 0; x < sz.w; x++) {
            const GPixel p = (*picture)[y][x];
            const int l = (7 * p.r + 14 * p.g + 2 * p.b + 11) / 23;
            (*gray)[y][x] = GPixel{static_cast<unsigned char>(l), static_cast<unsigned char>(l),
                                   static_cast<unsigned char>(l)};
          }
        picture = gray;
      }
      const Diff d = compare(*picture, *out);
      EXPECT_LE(d.max_error, 4) << sz.w << "x" << sz.h << " chroma " << int(chroma);
      picture = make_picture(sz.w, sz.h, sz.w * 31 + sz.h);
    }
  }
}

TEST(IW44EncoderRoundTrip, GreyPixelImageRowsFromTheTop) {
  GP<PixelImage> pi = PixelImage::create(37, 23, true);
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++) pi->row(y)[x] = static_cast<uint8_t>(y < 5 ? 250 : 3 * x + 2 * y);
  const auto chunks = IW44Encoder::encode(*pi, nullptr, best(Chroma::Half));
  EXPECT_TRUE(IW44Encoder::is_gray(chunks));
  GP<GPixmap> out = decode_chunks(chunks)->get_pixmap();
  int worst = 0;
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++) {
      // Library row 0 is the bottom of the picture.
      const GPixel p = (*out)[22 - y][x];
      worst = std::max(worst, std::abs(p.g - pi->row(y)[x]));
      EXPECT_EQ(p.r, p.g);
      EXPECT_EQ(p.b, p.g);
    }
  EXPECT_LE(worst, 3);
}

TEST(IW44EncoderRoundTrip, HalfChromaStaysClose) {
  GP<GPixmap> picture = make_picture(97, 61, 5);
  IW44EncoderSettings s = best(Chroma::Half);
  const auto chunks = IW44Encoder::encode(*picture, nullptr, s);
  const Diff d = compare(*picture, *decode_chunks(chunks)->get_pixmap());
  EXPECT_GT(d.luma_psnr, 40.0);
  EXPECT_GT(d.psnr, 30.0);
}

TEST(IW44EncoderRoundTrip, ProgressiveChunksRefineTheImage) {
  GP<GPixmap> picture = make_picture(120, 90, 3);
  IW44EncoderSettings s;
  s.chroma = Chroma::Full;
  s.chunk_slices = {30, 30, 30, 40};
  const auto chunks = IW44Encoder::encode(*picture, nullptr, s);
  ASSERT_EQ(chunks.size(), 4u);
  double last = 0;
  GP<IWPixmap> image = new IWPixmap;
  for (size_t i = 0; i < chunks.size(); i++) {
    EXPECT_EQ(chunks[i][0], i);
    EXPECT_EQ(chunks[i][1], s.chunk_slices[i]);
    MemoryByteStream mem(chunks[i].data(), static_cast<int>(chunks[i].size()));
    image->decode_chunk(mem);
    const double psnr = compare(*picture, *image->get_pixmap()).psnr;
    EXPECT_GT(psnr, last + 1.0) << "chunk " << i;
    last = psnr;
  }
  EXPECT_GT(last, 38.0);
  // Writing the chunks as one file and decoding it gives the same image.
  MemoryByteStream file;
  IW44Encoder::write_file(file, chunks);
  GP<GCArray> bytes = file.get_data();
  std::string kind;
  GP<IWPixmap> again =
      decode_file(std::vector<unsigned char>(bytes->data(), bytes->data() + bytes->size()), &kind);
  EXPECT_EQ(kind, "FORM:PM44");
  EXPECT_EQ(compare(*image->get_pixmap(), *again->get_pixmap()).max_error, 0);
}

TEST(IW44EncoderRoundTrip, HeadersCarryVersionSizeAndChroma) {
  GP<GPixmap> picture = make_picture(300, 2, 9);
  struct Case {
    Chroma chroma;
    int minor, delay;
    std::vector<uint8_t> header;
  };
  const Case cases[] = {
      {Chroma::Half, 2, -1, {0, 20, 0x01, 2, 0x01, 0x2C, 0, 2, 10}},
      {Chroma::Full, 2, -1, {0, 20, 0x01, 2, 0x01, 0x2C, 0, 2, 0x80}},
      {Chroma::Full, 2, 12, {0, 20, 0x01, 2, 0x01, 0x2C, 0, 2, 0x8C}},
      {Chroma::Half, 2, 5, {0, 20, 0x01, 2, 0x01, 0x2C, 0, 2, 5}},
      {Chroma::None, 2, -1, {0, 20, 0x81, 2, 0x01, 0x2C, 0, 2, 0}},
      {Chroma::Half, 0, 7, {0, 20, 0x01, 0, 0x01, 0x2C, 0, 2}},
      {Chroma::None, 1, -1, {0, 20, 0x81, 1, 0x01, 0x2C, 0, 2}},
  };
  for (const Case& c : cases) {
    IW44EncoderSettings s;
    s.chroma = c.chroma;
    s.minor = c.minor;
    s.chroma_delay = c.delay;
    s.chunk_slices = {20, 20};
    const auto chunks = IW44Encoder::encode(*picture, nullptr, s);
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_GE(chunks[0].size(), c.header.size());
    EXPECT_EQ(std::vector<uint8_t>(chunks[0].begin(), chunks[0].begin() + c.header.size()),
              c.header);
    EXPECT_EQ(chunks[1][0], 1);
    EXPECT_EQ(chunks[1][1], 20);
    // Every variant decodes to something close.
    EXPECT_GT(compare(*picture, *decode_chunks(chunks)->get_pixmap()).luma_psnr, 18.0);
  }
}

TEST(IW44EncoderRoundTrip, ChromaDelayLeavesTheFirstSlicesGrey) {
  GP<GPixmap> picture = make_picture(64, 64, 4);
  IW44EncoderSettings s;
  s.chroma = Chroma::Full;
  s.chroma_delay = 30;
  s.chunk_slices = {30, 90};
  const auto chunks = IW44Encoder::encode(*picture, nullptr, s);
  GP<GPixmap> first = decode_chunks(chunks, 1)->get_pixmap();
  // No chrominance yet: red and green differ only by the conversion's
  // rounding.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) EXPECT_LE(std::abs((*first)[y][x].r - (*first)[y][x].g), 1);
  EXPECT_GT(compare(*picture, *decode_chunks(chunks)->get_pixmap()).psnr, 30.0);
}

TEST(IW44EncoderRoundTrip, MaskedPixelsCostNothing) {
  // Heavy noise under the mask: with the mask it is not coded, the visible
  // part still comes out right.
  const int w = 128, h = 96;
  GP<GPixmap> picture = make_picture(w, h, 11);
  IW44EncoderSettings s = best(Chroma::Full);
  size_t clean_size = 0;
  for (const auto& c : IW44Encoder::encode(*picture, nullptr, s)) clean_size += c.size();
  GBitmap mask(h, w);
  uint32_t state = 1;
  for (int y = 20; y < 70; y++)
    for (int x = 30; x < 100; x++) {
      mask[y][x] = 1;
      state = state * 1664525u + 1013904223u;
      const unsigned char v = static_cast<unsigned char>(state >> 24);
      (*picture)[y][x] = GPixel{v, static_cast<unsigned char>(255 - v), v};
    }
  const auto plain = IW44Encoder::encode(*picture, nullptr, s);
  const auto masked = IW44Encoder::encode(*picture, &mask, s);
  size_t plain_size = 0, masked_size = 0;
  for (const auto& c : plain) plain_size += c.size();
  for (const auto& c : masked) masked_size += c.size();
  EXPECT_LT(masked_size * 10, clean_size * 11);
  EXPECT_LT(masked_size * 3, plain_size * 2);
  GP<GPixmap> out = decode_chunks(masked)->get_pixmap();
  int worst = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (mask[y][x]) continue;
      const GPixel p = (*picture)[y][x], q = (*out)[y][x];
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  EXPECT_LE(worst, 6);
}

TEST(IW44EncoderRoundTrip, TargetSizeStopsTheCoding) {
  GP<GPixmap> picture = make_picture(200, 150, 8);
  IW44EncoderSettings s = best(Chroma::Half);
  size_t full = 0;
  for (const auto& c : IW44Encoder::encode(*picture, nullptr, s)) full += c.size();
  for (int target : {600, 2000, 5000}) {
    ASSERT_LT(static_cast<size_t>(target), full);
    s.target_bytes = target;
    const auto chunks = IW44Encoder::encode(*picture, nullptr, s);
    size_t size = 0;
    for (const auto& c : chunks) size += c.size();
    EXPECT_LE(size, static_cast<size_t>(target)) << target;
    // The budget is used: within 1 % of it.
    EXPECT_GE(size * 100, static_cast<size_t>(target) * 99) << target;
    EXPECT_GT(compare(*picture, *decode_chunks(chunks)->get_pixmap()).psnr, 20.0);
  }
}

TEST(IW44EncoderRoundTrip, QualityOrdersSizeAndFidelity) {
  GP<GPixmap> picture = make_picture(160, 120, 2);
  size_t last_size = 0;
  double last_psnr = 0;
  for (int q : {20, 50, 75, 100}) {
    const auto chunks =
        IW44Encoder::encode(*picture, nullptr, IW44EncoderSettings::for_photo(q, 0));
    size_t size = 0;
    for (const auto& c : chunks) size += c.size();
    const double psnr = compare(*picture, *decode_chunks(chunks)->get_pixmap()).luma_psnr;
    EXPECT_GT(size, last_size) << q;
    EXPECT_GT(psnr, last_psnr) << q;
    last_size = size;
    last_psnr = psnr;
  }
  EXPECT_TRUE(IW44Encoder::is_gray(
      IW44Encoder::encode(*picture, nullptr, IW44EncoderSettings::for_photo(75, 2))));
  EXPECT_FALSE(IW44Encoder::is_gray(
      IW44Encoder::encode(*picture, nullptr, IW44EncoderSettings::for_photo(75, 1))));
}

TEST(IW44EncoderRoundTrip, RefusedInputs) {
  GP<GPixmap> empty = new GPixmap(0, 0);
  GP<GPixmap> picture = make_picture(10, 10);
  GBitmap wrong(10, 11);
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const GException& e) {
      return e.get_message();
    }
    return "";
  };
  IW44EncoderSettings s;
  EXPECT_EQ(message([&] { IW44Encoder::encode(*empty, nullptr, s); }),
            "(IW44Encoder) Image size is not supported");
  EXPECT_EQ(message([&] { IW44Encoder::encode(*picture, &wrong, s); }),
            "(IW44Encoder) Mask size does not match the image");
  for (auto change : std::vector<void (*)(IW44EncoderSettings&)>{
           [](IW44EncoderSettings& x) { x.quality = 19; },
           [](IW44EncoderSettings& x) { x.minor = 3; },
           [](IW44EncoderSettings& x) { x.chroma_delay = 128; },
           [](IW44EncoderSettings& x) {
             x.chunk_slices = {10, 0};
           },
           [](IW44EncoderSettings& x) { x.chunk_slices = {256}; }}) {
    IW44EncoderSettings bad;
    change(bad);
    EXPECT_EQ(message([&] { IW44Encoder::encode(*picture, nullptr, bad); }),
              "(IW44Encoder) Illegal settings");
  }
}

} // namespace
