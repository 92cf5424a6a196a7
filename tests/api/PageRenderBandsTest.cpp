// A wavelet layer shown as stored is rendered straight into the caller's
// rows. Bands read from one kept reconstruction, and bands reconstructed on
// their own with the rows around them (the form for areas too large to
// keep), must give exactly the rows of a single render.
#include "api/CallingThreadDecode.h"
#include "api/PageRender.h"
#include "document/GBSTranslator.h"
#include "io/DataPool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string conformance = ORVEX_CONFORMANCE_DIR;

// Gives the pool the whole file and marks its end before decoding starts. The decoding runs on
// this same thread, so nobody could add bytes later while it waited for them.
GP<NefoImage> decode_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  GP<DataPool> pool = new DataPool();
  pool->addData(bytes.data(), static_cast<int>(bytes.size()));
  pool->setEof();
  const GURL url = GURL("file:" + GString(path.c_str()));
  GBSTranslator translator(url, pool);
  GP<NefoImage> partial;
  return decode_on_calling_thread(url, translator.get_stream(url), pool->get_size(), {}, partial);
}

// Renders the page from top to bottom in bands of `band` rows into one packed buffer. With `kept`
// null the bands have no shared reconstruction to read from; otherwise the caller owns it and it
// outlives the render.
std::vector<uint8_t> render_bands(const NefoImage& image, const nefo::RenderRequest& request,
                                  nefo::KeptRows* kept, int band) {
  nefo::PageRender render(image, request, kept);
  const nefo::PageSize size = render.size();
  const size_t row =
      static_cast<size_t>(size.width) * (request.format == nefo::PixelFormat::rgb ? 3 : 1);
  std::vector<uint8_t> pixels(row * size.height);
  for (int top = 0; top < size.height; top += band) {
    // The last band takes what is left: 100 rows in bands of 97 give one of 97 and one of 3.
    const int count = std::min(band, size.height - top);
    // rows() returns an error that is false on success. EXPECT lets the remaining bands run, and
    // the top row in the message tells which one failed.
    EXPECT_FALSE(render.rows(top, count, pixels.data() + row * top, row)) << "band at " << top;
  }
  return pixels;
}

} // namespace

TEST(PageRenderBands, KeptAndOwnBandsGiveTheRowsOfOneRender) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  // The cases vary format, reduction, rectangle and band height, because each changes which stored
  // rows a band needs around it.
  struct Case {
    const char* file;
    int reduction;
    nefo::PixelFormat format;
    std::optional<nefo::Rect> rect;
    int band;
  } cases[] = {
      {"bench/photo.iw44", 1, nefo::PixelFormat::rgb, {}, 97},
      {"bench/photo.iw44", 2, nefo::PixelFormat::gray, {}, 64},
      {"color_m2_half_delay5.iw44", 1, nefo::PixelFormat::rgb, {}, 7},
      {"color_m2_half_delay5.iw44", 1, nefo::PixelFormat::rgb, nefo::Rect{13, 5, 90, 61}, 9},
      {"color_m2_full.iw44", 1, nefo::PixelFormat::rgb, {}, 5},
      {"gray_m2.iw44", 1, nefo::PixelFormat::gray, {}, 6},
      {"bg_only.nefo", 2, nefo::PixelFormat::rgb, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " reduction " + std::to_string(c.reduction));
    GP<NefoImage> image = decode_file(conformance + "/" + c.file);
    ASSERT_TRUE(image);
    nefo::RenderRequest request;
    request.reduction = c.reduction;
    request.format = c.format;
    request.rect = c.rect;
    // This render only checks the request and tells its size; the pixels come from render_bands,
    // which builds its own.
    nefo::PageRender whole(*image, request);
    ASSERT_FALSE(whole.check());
    const nefo::PageSize size = whole.size();
    // A band as high as the page makes a single rows() call, the reference for the two banded
    // renders below.
    std::vector<uint8_t> one = render_bands(*image, request, nullptr, size.height);
    // Declared out here so that it can still be examined after the PageRender inside render_bands
    // is gone.
    nefo::KeptRows kept;
    EXPECT_EQ(render_bands(*image, request, &kept, c.band), one) << "kept reconstruction";
    EXPECT_FALSE(kept.rows) << "dropped after the last band";
    EXPECT_EQ(render_bands(*image, request, nullptr, c.band), one) << "bands on their own";
  }
}
