/*
 * Checks the in-memory image types and the callbacks that carry messages and progress. The image
 * tests cover size limits, the conversion of stored rows to top-down RGB, mirroring and rotation,
 * mostly on one tiny grey picture whose pixels all differ. The callback tests install recorders
 * that write to shared variables and check what arrives there. Pixel budget, byte limit and
 * installed callbacks are settings that outlive a single call, so each test that changes one has
 * to put it back before it ends.
 */
#include "pixel/PixelImage.h"
#include "core/GException.h"
#include "core/GLimits.h"
#include "pixel/Callbacks.h"
#include "pixel/DocumentImage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A 3 x 2 grey picture with values 10 * (y * 3 + x) + 1.
GP<PixelImage> small_grey() {
  // Gives the rows 1, 11, 21 and 31, 41, 51. Each call makes a new image, so a test can alter its
  // own without disturbing the picture it is compared with.
  GP<PixelImage> image = PixelImage::create(3, 2, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image->row(y)[x] = (uint8_t)(10 * (y * 3 + x) + 1);
  return image;
}

std::vector<std::vector<int>> grey_rows(const PixelImage& image) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < image.height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < image.width(); ++x) rows.back().push_back(image.row(y)[x]);
  }
  return rows;
}

// An empty result means that nothing was thrown; the checks for accepted sizes rely on this.
std::string message_of(auto&& action) {
  try {
    action();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "";
}

} // namespace

TEST(PixelImage, CreateSetsFlagsAndChecksSizes) {
  GP<PixelImage> grey = PixelImage::create(5, 4, true);
  EXPECT_EQ(grey->flags(), PixelImage::GREY);
  // Rows are packed without padding: 5 pixels take 5 bytes in grey and 15 in colour.
  EXPECT_EQ(grey->bytes_per_row(), 5);
  GP<PixelImage> colour = PixelImage::create(5, 4, false);
  EXPECT_EQ(colour->flags(), PixelImage::RGB_ORDER);
  EXPECT_EQ(colour->bytes_per_row(), 15);

  EXPECT_EQ(message_of([] { PixelImage::create(0, 4, true); }), "Invalid image size 0 x 4");
  // The pixel count is small here; the length of one side alone causes the refusal, so the message
  // mentions no budget.
  EXPECT_EQ(message_of([] { PixelImage::create(65536, 1, true); }),
            "Image too large (65536 x 1 pixels)");
  // 40000 x 30000 pixels are beyond the default pixel budget (and would
  // need more than 1 GiB in colour).
  EXPECT_EQ(message_of([] { PixelImage::create(40000, 30000, false); }),
            "Image too large (40000 x 30000 pixels, more than the budget of 134217728 pixels)");
  // The limit is inclusive: 11 x 10 = 110 pixels are refused, 10 x 10 = 100 are accepted. The
  // default must come back afterwards, or larger images would fail in later tests.
  g_set_pixel_budget(100);
  EXPECT_EQ(message_of([] { PixelImage::create(11, 10, true); }),
            "Image too large (11 x 10 pixels, more than the budget of 100 pixels)");
  EXPECT_EQ(message_of([] { PixelImage::create(10, 10, true); }), "");
  g_set_pixel_budget(G_DEFAULT_PIXEL_BUDGET);
  // A limit apart from the pixel budget: the 110 bytes of an 11 x 10 grey image exceed it although
  // the budget is back at its default.
  PixelImage::set_byte_limit(100);
  EXPECT_NE(message_of([] { PixelImage::create(11, 10, true); }), "");
  PixelImage::set_byte_limit(PixelImage::MAX_BYTES);
  EXPECT_EQ(message_of([] { PixelImage::create(11, 10, true); }), "");
}

TEST(PixelImage, FinishMakesRowsTopDownAndColoursRgb) {
  GP<PixelImage> image = PixelImage::create(2, 2, false);
  image->set_flags(PixelImage::BGR_ORDER | PixelImage::BOTTOM_UP);
  // Stored row 0 is the bottom row; bytes are blue, green, red.
  const uint8_t bottom[6] = {1, 2, 3, 4, 5, 6}, top[6] = {7, 8, 9, 10, 11, 12};
  std::copy(bottom, bottom + 6, image->stored_row(0));
  std::copy(top, top + 6, image->stored_row(1));
  uint8_t rgb[3];
  // get_rgb must honour the flags before finish has run. The top left pixel is the start of stored
  // row 1, with the bytes 7, 8, 9 in blue, green, red order, so red is 9.
  image->get_rgb(0, 0, rgb);
  EXPECT_EQ(rgb[0], 9);
  ASSERT_TRUE(image->finish());
  EXPECT_EQ(image->flags(), PixelImage::RGB_ORDER);
  // Reads the stored row, not the logical one, to prove that finish moved the bytes: the top row
  // now comes first in memory, with each triple reversed.
  const std::vector<uint8_t> first(image->stored_row(0), image->stored_row(0) + 6);
  EXPECT_EQ(first, (std::vector<uint8_t>{9, 8, 7, 12, 11, 10}));

  // The bilevel mark survives only when every pixel is black or white.
  GP<PixelImage> grey = small_grey();
  grey->set(PixelImage::BILEVEL);
  EXPECT_FALSE(grey->finish()->has(PixelImage::BILEVEL));
  GP<PixelImage> bw = PixelImage::create(2, 1, true);
  // The second pixel is never written, so the check also needs a new image to start out with black
  // or white there.
  bw->row(0)[0] = 255;
  bw->set(PixelImage::BILEVEL);
  EXPECT_TRUE(bw->finish()->has(PixelImage::BILEVEL));
}

TEST(PixelImage, MirrorAndRotate) {
  EXPECT_EQ(grey_rows(*small_grey()->mirror()),
            (std::vector<std::vector<int>>{{21, 11, 1}, {51, 41, 31}}));
  // Counter-clockwise quarter turn: the right column becomes the top row.
  GP<PixelImage> turned = small_grey()->rotate(90, 2, 3);
  ASSERT_TRUE(turned);
  EXPECT_EQ(grey_rows(*turned), (std::vector<std::vector<int>>{{21, 51}, {11, 41}, {1, 31}}));
  EXPECT_EQ(grey_rows(*small_grey()->rotate(270, 2, 3)),
            (std::vector<std::vector<int>>{{31, 1}, {41, 11}, {51, 21}}));
  EXPECT_EQ(grey_rows(*small_grey()->rotate(180, 3, 2)),
            (std::vector<std::vector<int>>{{51, 41, 31}, {21, 11, 1}}));
  // A rotation of a bottom-up image turns the picture, not the memory.
  GP<PixelImage> flipped = small_grey();
  // Exchanging the stored rows and then marking the image bottom-up cancels out, so the visible
  // picture is still that of small_grey and must rotate to the same result.
  std::swap_ranges(flipped->stored_row(0), flipped->stored_row(0) + 3, flipped->stored_row(1));
  flipped->set(PixelImage::BOTTOM_UP);
  EXPECT_EQ(grey_rows(*flipped->rotate(90, 2, 3)), grey_rows(*small_grey()->rotate(90, 2, 3)));
  // Wrong sizes or angles give no image; resolutions swap with the sides.
  EXPECT_FALSE(small_grey()->rotate(90, 3, 2));
  EXPECT_FALSE(small_grey()->rotate(45, 3, 2));
  GP<PixelImage> dpi = small_grey();
  dpi->set_resolution(300, 150);
  GP<PixelImage> r = dpi->rotate(270, 2, 3);
  EXPECT_EQ(r->xdpi(), 150);
  EXPECT_EQ(r->ydpi(), 300);
  EXPECT_TRUE(r->has(PixelImage::HAS_RESOLUTION));
}

TEST(PixelImage, DocumentImageHoldsSizeAndResolution) {
  GP<DocumentImage> page = DocumentImage::create(100, 50);
  page->set_resolution(300, 300);
  page->shape_count = 7;
  EXPECT_EQ(page->width(), 100);
  EXPECT_EQ(page->xdpi, 300);
  EXPECT_FALSE(page->mask);
  EXPECT_THROW(DocumentImage::create(0, 1), GException);
}

namespace {
// The installed callbacks are plain function pointers and cannot capture anything, so the
// recorders leave their results in these variables.
std::string last_message, last_progress;
int last_percent = -1;
void record_report(const char* message, const char* source, int line) {
  last_message = std::string(message) + "|" + source + "|" + std::to_string(line);
}
void record_progress(const char* text, int percent, void*) {
  last_progress = text;
  last_percent = percent;
}
} // namespace

TEST(Callbacks, ReporterAndProgressAreInstalledAndReturned) {
  // The setters return the previous callback. This expects that none is installed yet, so a test
  // that leaves one behind would make it fail.
  EXPECT_EQ(set_reporter(record_report), nullptr);
  report("Unable to decode this file", "inputtopixel", 12);
  EXPECT_EQ(last_message, "Unable to decode this file|inputtopixel|12");
  // The overload for exceptions takes message, source and line from the exception itself.
  report(GException("EOF", "x.cpp", 3));
  EXPECT_EQ(last_message, "EOF|x.cpp|3");
  EXPECT_EQ(set_reporter(nullptr), record_report);

  EXPECT_EQ(set_progress_function(record_progress), nullptr);
  // Percentages above 100 are cut to 100 before the callback sees them.
  report_progress("Reading file...", 140, nullptr);
  EXPECT_EQ(last_progress, "Reading file...");
  EXPECT_EQ(last_percent, 100);
  EXPECT_EQ(set_progress_function(nullptr), record_progress);
  report_progress("ignored", 5, nullptr); // nothing installed: no call
  EXPECT_EQ(last_percent, 100);
}

// A thread's own callbacks take its reports and progress while their scope
// lives; other threads keep the installed ones, and nested scopes unwind.
TEST(Callbacks, ThreadCallbacksKeepEachThreadsReportsApart) {
  const Reporter old = set_reporter(record_report);
  last_message.clear();
  std::vector<std::string> outer, inner;
  {
    // The first function takes reports, the second progress. They hold references to the vectors,
    // which are declared outside the block and so outlive the scope.
    ThreadCallbackScope scope({[&](const char* m, const char*, int) { outer.push_back(m); },
                               [&](const char* t, int p, void*) {
                                 outer.push_back(std::string(t) + std::to_string(p));
                               }});
    report("first", "", 0);
    report_progress("half", 250, nullptr);
    // The new thread has no callbacks of its own, so its report goes to the installed reporter.
    // Joining first is necessary because that thread writes last_message, which is read next.
    std::thread([] { report("elsewhere", "other.cpp", 5); }).join();
    EXPECT_EQ(last_message, "elsewhere|other.cpp|5");
    {
      // A null progress function in the inner scope silences progress; it does not fall back to
      // the outer scope, so "dropped" must turn up nowhere.
      ThreadCallbackScope nested(
          {[&](const char* m, const char*, int) { inner.push_back(m); }, nullptr});
      report("second", "", 0);
      report_progress("dropped", 1, nullptr);
    }
    report("third", "", 0);
  }
  report("after", "a.cpp", 1);
  // 250 is cut to 100 here as well, which gives "half100". "second" is absent because the nested
  // scope took it.
  EXPECT_EQ(outer, (std::vector<std::string>{"first", "half100", "third"}));
  EXPECT_EQ(inner, std::vector<std::string>{"second"});
  EXPECT_EQ(last_message, "after|a.cpp|1");
  set_reporter(old);
}
