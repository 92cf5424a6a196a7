// The public interface: the conformance corpus through open/render (bit for
// bit, with the exact messages), the errors of each call, and memory input.
#include "common/MiniJson.h"
#include "common/Sha256.h"
#include "nefo/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

const std::string conformance = ORVEX_CONFORMANCE_DIR;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty second iterator marks the end of the stream; a file that cannot be opened gives an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The request of a manifest call: rect and all are y upward from the bottom
// row there, from the top here.
nefo::RenderRequest request_of(const minijson::Value& call, const nefo::PageInfo& info) {
  const std::string fn = call["function"].string;
  nefo::RenderRequest r;
  // True for any name that begins with get_bitmap, not just that exact name.
  const bool mask = fn.rfind("get_bitmap", 0) == 0;
  r.mode = mask                    ? nefo::DisplayMode::black_and_white
           : fn == "get_bg_pixmap" ? nefo::DisplayMode::background
           : fn == "get_fg_pixmap" ? nefo::DisplayMode::foreground
                                   : nefo::DisplayMode::color;
  r.mask_when_no_color = false;
  r.format = mask ? nefo::PixelFormat::mask_counts : nefo::PixelFormat::rgb;
  r.gamma = call.has("gamma") ? call["gamma"].number : 0.0;
  const minijson::Value& rect = call["rect"];
  // The four numbers are two corners, not an origin and a size.
  int x0 = rect[0].as_int(), y0 = rect[1].as_int(), x1 = rect[2].as_int(), y1 = rect[3].as_int();
  int height;
  if (call.has("all")) {
    const minijson::Value& all = call["all"];
    // Here the page is scaled to the size of all, and rect is moved so that the lower left corner
    // of all becomes its origin. With all 10 20 110 220 the height is 200, and y from 30 to 50
    // becomes 10 to 30.
    r.width = all[2].as_int() - all[0].as_int();
    r.height = height = all[3].as_int() - all[1].as_int();
    x0 -= all[0].as_int(), x1 -= all[0].as_int(), y0 -= all[1].as_int(), y1 -= all[1].as_int();
  } else {
    r.reduction = call.has("subsample") ? call["subsample"].as_int() : 1;
    // Rounds up, so a partly filled last row counts: 100 rows at reduction 3 give 34.
    height = (info.height + r.reduction - 1) / r.reduction;
  }
  // Flipping y turns the upper edge y1 into the distance from the top. With height 200 and y from
  // 10 to 30, the rectangle starts at row 170 and is 20 rows high.
  r.rect = nefo::Rect{x0, height - y1, x1 - x0, y1 - y0};
  return r;
}

// "" when the call's render matches the manifest, else what differs.
std::string run_call(nefo::Document& doc, const minijson::Value& call, const nefo::PageInfo& info) {
  const nefo::RenderRequest r = request_of(call, info);
  nefo::PageSize size;
  // An expected error may come from here or from render below; either is accepted if the message
  // matches exactly.
  if (nefo::Error e = doc.render_size(0, r, size)) {
    if (call.has("expect_error") && call["expect_error"].string == e.message) return "";
    return "raised " + e.message;
  }
  // Decided before a buffer is made, because an empty result has no pixels to compare.
  if (call.has("expect_null")) return size.nothing ? "" : "expected nothing";
  if (size.nothing) return "nothing rendered";
  const int channels = r.format == nefo::PixelFormat::rgb ? 3 : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * channels);
  if (nefo::Error e = doc.render(0, r, pixels.data(), static_cast<size_t>(size.width) * channels)) {
    if (call.has("expect_error") && call["expect_error"].string == e.message) return "";
    return "raised " + e.message;
  }
  // Reached only when both calls succeeded, so an expected error did not occur.
  if (call.has("expect_error")) return "expected error " + call["expect_error"].string;
  if (size.width != call["width"].as_int() || size.height != call["height"].as_int())
    return "size " + std::to_string(size.width) + "x" + std::to_string(size.height);
  // The manifest counts the value 0 as well, so 16 mask levels match 17 grays.
  if (call.has("grays") && size.mask_levels + 1 != call["grays"].as_int())
    return "grays " + std::to_string(size.mask_levels + 1);
  // Rows lie without padding, as the stride is exactly width times channels; padding bytes would
  // enter the hash.
  if (Sha256::of(pixels.data(), pixels.size()) != call["pixels_sha256"].string)
    return "pixels differ";
  // In bands of a few rows, each band with the rows around it that decide
  // its pixels, the render is the same.
  std::vector<uint8_t> banded(pixels.size());
  const size_t row_bytes = static_cast<size_t>(size.width) * channels;
  for (int top = 0; top < size.height; top += 7) {
    // The last band takes what is left: 20 rows are rendered as 7, 7 and 6.
    const int count = std::min(7, size.height - top);
    if (nefo::Error e =
            doc.render_rows(0, r, top, count, banded.data() + row_bytes * top, row_bytes))
      return "band at row " + std::to_string(top) + " raised " + e.message;
  }
  return banded == pixels ? "" : "bands differ from the single render";
}

} // namespace

TEST(DocumentApi, ReproducesTheConformanceCorpus) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  minijson::Value manifest = minijson::parse_file(conformance + "/manifest.json");
  int calls = 0;
  for (const minijson::Value& file : manifest["files"].array) {
    const std::string name = file["file"].string;
    SCOPED_TRACE(name);
    std::unique_ptr<nefo::Document> doc;
    // Opening has to succeed even for files that expect an error; the error is reported by info.
    ASSERT_FALSE(nefo::Document::open(conformance + "/" + name, doc));
    nefo::PageInfo info;
    nefo::Error error = doc->info(0, info);
    if (file.has("expect_error")) {
      EXPECT_EQ(error.message, file["expect_error"].string);
      EXPECT_NE(error.kind, nefo::ErrorKind::none);
      continue;
    }
    ASSERT_FALSE(error) << error.message;
    EXPECT_EQ(info.width, file["width"].as_int());
    EXPECT_EQ(info.height, file["height"].as_int());
    EXPECT_EQ(info.dpi, file["dpi"].as_int());
    if (file.has("annotation")) {
      std::string text;
      ASSERT_FALSE(doc->annotations(0, text));
      EXPECT_EQ(text, file["annotation"].string);
    }
    for (const minijson::Value& call : file["calls"].array) {
      SCOPED_TRACE(call["function"].string);
      // run_call returns the difference as text, so a failure prints what went wrong.
      EXPECT_EQ(run_call(*doc, call, info), "");
      ++calls;
    }
  }
  // Keeps the test from passing on a manifest that has few or no calls in it.
  EXPECT_GT(calls, 300);
}

TEST(DocumentApi, EachCallReportsItsError) {
  std::unique_ptr<nefo::Document> doc;
  nefo::Error missing = nefo::Document::open("/nonexistent/page.nefo", doc);
  EXPECT_EQ(missing.kind, nefo::ErrorKind::not_found);
  EXPECT_EQ(missing.message,
            "Failed to open file '/nonexistent/page.nefo':\nNo such file or directory");
  EXPECT_FALSE(doc);

  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  const std::string cut = read_file(conformance + "/bg_only.nefo").substr(0, 60);
  // Opening the first 60 bytes succeeds; the missing data is noticed only when info needs the
  // page.
  ASSERT_FALSE(nefo::Document::open(cut.data(), cut.size(), doc));
  nefo::PageInfo info;
  nefo::Error truncated = doc->info(0, info);
  EXPECT_EQ(truncated.kind, nefo::ErrorKind::end_of_data) << truncated.message;
  EXPECT_EQ(std::string(nefo::error_kind_name(truncated.kind)), "end of data");
}

TEST(DocumentApi, PagesRequestsAndBuffersAreChecked) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  const std::string bytes = read_file(conformance + "/bench/text300.nefo");
  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(bytes.data(), bytes.size(), doc));
  std::vector<float> progress;
  ASSERT_FALSE(doc->decode(0, [&](float done) { progress.push_back(done); }));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0f);
  // Progress may repeat a value but never fall, and its last report is exactly 1.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  int pages = 0;
  ASSERT_FALSE(doc->page_count(pages));
  EXPECT_EQ(pages, 1);

  nefo::PageInfo info;
  // Each row changes one thing in a default request or its page number, so the error can be traced
  // to that change. Pages count from 0, which makes 1 the first invalid page of this one-page
  // document.
  struct Case {
    const char* what;
    int page;
    std::function<void(nefo::RenderRequest&)> change;
  } cases[] = {
      {"page beyond the end", 1, [](nefo::RenderRequest&) {}},
      {"negative page", -1, [](nefo::RenderRequest&) {}},
      {"reduction 0", 0, [](nefo::RenderRequest& r) { r.reduction = 0; }},
      {"width without height", 0, [](nefo::RenderRequest& r) { r.width = 10; }},
      {"negative rectangle", 0,
       [](nefo::RenderRequest& r) {
         r.rect = nefo::Rect{0, 0, -1, 5};
       }},
  };
  for (const Case& c : cases) {
    nefo::RenderRequest request;
    c.change(request);
    nefo::PageSize size;
    EXPECT_EQ(doc->render_size(c.page, request, size).kind, nefo::ErrorKind::bad_argument)
        << c.what;
  }
  nefo::RenderRequest part;
  part.mode = nefo::DisplayMode::black_and_white;
  part.format = nefo::PixelFormat::gray;
  part.reduction = 3;
  part.rect = nefo::Rect{100, 200, 50, 40};
  std::vector<uint8_t> one(50 * 40), rows(50 * 40);
  // A row of the rectangle needs 50 bytes in gray, so a stride of 49 is refused and 50 is just
  // enough.
  EXPECT_EQ(doc->render(0, part, one.data(), 49).kind, nefo::ErrorKind::bad_argument);
  ASSERT_FALSE(doc->render(0, part, one.data(), 50));
  // A mask renders the same in bands as in one piece.
  ASSERT_FALSE(doc->render_rows(0, part, 0, 15, rows.data(), 50));
  // Rows 15 to 39 complete the 40 rows; the buffer pointer moves on by the 15 rows already
  // written.
  ASSERT_FALSE(doc->render_rows(0, part, 15, 25, rows.data() + 15 * 50, 50));
  EXPECT_EQ(one, rows);
  // Rows 30 to 40 reach one past the last row, 39.
  EXPECT_EQ(doc->render_rows(0, part, 30, 11, rows.data(), 50).kind, nefo::ErrorKind::bad_argument);
}
