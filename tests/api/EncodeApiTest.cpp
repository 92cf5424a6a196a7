// The encoders' entry point: an image in, a document out that the reading
// side decodes back; errors with their kinds.
#include "nefo/Document.h"
#include "nefo/Encode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string inputs = ORVEX_INPUTS_DIR;

// The samples of a binary PBM as 0 (black) and 255 (white), with its size.
std::vector<uint8_t> pbm_gray(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic >> width >> height;
  in.get();
  std::vector<uint8_t> gray(static_cast<size_t>(width) * height);
  const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<char> row(row_bytes);
  for (int y = 0; y < height; ++y) {
    in.read(row.data(), static_cast<std::streamsize>(row_bytes));
    for (int x = 0; x < width; ++x)
      gray[static_cast<size_t>(y) * width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
  }
  return gray;
}

} // namespace

TEST(EncodeApi, LosslessMaskDecodesBackToTheImage) {
  const std::string pbm = inputs + "/bilevel/gs9cm-p08-300dpi-mono.pbm";
  if (!std::filesystem::exists(pbm)) GTEST_SKIP() << "input absent: " << pbm;
  nefo::EncodeOptions options;
  options.lossless = true;
  options.dpi = 300;
  std::vector<uint8_t> bytes;
  nefo::Error e = nefo::encode_image(pbm, options, bytes);
  ASSERT_FALSE(e) << e.message;

  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(bytes.data(), bytes.size(), doc));
  nefo::PageInfo info;
  ASSERT_FALSE(doc->info(0, info));
  EXPECT_EQ(info.dpi, 300);
  int width = 0, height = 0;
  const std::vector<uint8_t> expected = pbm_gray(pbm, width, height);
  ASSERT_EQ(info.width, width);
  ASSERT_EQ(info.height, height);
  nefo::RenderRequest request;
  request.mode = nefo::DisplayMode::black_and_white;
  request.format = nefo::PixelFormat::gray;
  std::vector<uint8_t> gray(expected.size());
  ASSERT_FALSE(doc->render(0, request, gray.data(), static_cast<size_t>(width)));
  EXPECT_TRUE(gray == expected);
}

TEST(EncodeApi, ErrorsHaveKinds) {
  const std::string pbm = inputs + "/bilevel/mx.pbm";
  struct Case {
    const char* what;
    std::string path;
    int page, quality;
    nefo::ErrorKind kind;
  } cases[] = {
      {"missing file", "/nonexistent/image.pgm", 1, 75, nefo::ErrorKind::not_found},
      {"page 0", pbm, 0, 75, nefo::ErrorKind::bad_argument},
      {"quality out of range", pbm, 1, 5, nefo::ErrorKind::bad_argument},
  };
  for (const Case& c : cases) {
    nefo::EncodeOptions options;
    options.kind = nefo::DocumentKind::photo;
    options.page = c.page;
    options.quality = c.quality;
    std::vector<uint8_t> bytes;
    nefo::Error e = nefo::encode_image(c.path, options, bytes);
    EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.message;
    EXPECT_FALSE(e.message.empty()) << c.what;
  }
}
