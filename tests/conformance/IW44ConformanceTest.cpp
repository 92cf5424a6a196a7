// Stand-alone IW44 images of the conformance corpus, rendered as a page's
// background at reduction 1 and compared bit for bit with the expected
// renders.

#include "common/MiniJson.h"
#include "common/Sha256.h"

#include "codec/IWPixmap.h"
#include "core/GException.h"
#include "image/GPixmap.h"
#include "image/GScaler.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string corpus = ORVEX_CONFORMANCE_DIR;

// Opened in binary so that no newline translation alters the bytes. A path that cannot be opened
// gives an empty vector rather than an error, and form_kind answers that with "".
std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// "PM44", "BM44", "NEFO"..., or "" when the file is not a FORM.
std::string form_kind(const std::vector<unsigned char>& data) {
  // Four "ZANT" bytes may stand before the FORM and shift every later offset by 4. The 12 bytes
  // needed after them are the FORM id, a four-byte size and the kind, so a prefixed file must hold
  // at least 16 bytes and has its kind at 12 to 15.
  size_t at = (data.size() >= 4 && std::equal(data.begin(), data.begin() + 4, "ZANT")) ? 4 : 0;
  if (data.size() < at + 12) return "";
  if (std::string(data.begin() + at, data.begin() + at + 4) != "FORM") return "";
  return std::string(data.begin() + at + 8, data.begin() + at + 12);
}

// Leaves out page files, although decode_file could read their BG44 chunks; both tests choose
// their own entries before decoding.
bool is_iw44_file(const std::vector<unsigned char>& data) {
  const std::string kind = form_kind(data);
  return kind == "PM44" || kind == "BM44";
}

// Decodes every image chunk of a FORM:PM44 or FORM:BM44 file, or the BG44
// chunks of a page.
GP<IWPixmap> decode_file(const std::vector<unsigned char>& data) {
  MemoryByteStream mem(data.data(), static_cast<int>(data.size()));
  IFFByteStream iff(mem);
  GString id;
  if (!iff.get_chunk(id)) G_THROW("EOF");
  GP<IWPixmap> image = new IWPixmap;
  for (;;) {
    const int depth = iff.depth();
    const int size = iff.get_chunk(id);
    // Opening a chunk raises the depth, so an unchanged depth means that get_chunk found no
    // further chunk in the form. The depth therefore has to be taken before the call.
    if (iff.depth() == depth) break;
    // A zero-size chunk was opened but still ends the loop, so nothing after it reaches the image.
    if (size == 0) break;
    // Every matching chunk goes into the same IWPixmap in file order, so later chunks add to what
    // earlier ones decoded. Chunks with other ids are only closed.
    if (id == "PM44" || id == "BM44" || id == "BG44") image->decode_chunk(iff);
    iff.close_chunk();
  }
  return image;
}

// Integer division rounded up, for a non-negative a and a positive b: ceil_div(10, 4) is 13 / 4 =
// 3, so a partial last block still counts as a pixel.
int ceil_div(int a, int b) {
  return (a + b - 1) / b;
}

// The page's background rendering for a background at reduction 1.
GP<GPixmap> render_background(const IWPixmap& image, const GRect& rect, int subsample,
                              double gamma) {
  double corr = 1;
  // The correction is relative to 2.2: a gamma of 2.2 gives 1 and 4.4 gives 2, held within 0.1 to
  // 10. A zero or negative gamma keeps corr at 1, which means no correction.
  if (gamma > 0) corr = std::clamp(gamma / 2.2, 0.1, 10.0);
  GP<GPixmap> pm;
  // The wavelet image renders these reductions directly; any other one is rendered at a finer
  // reduction and then scaled down.
  if (subsample == 1 || subsample == 2 || subsample == 4 || subsample == 8) {
    pm = image.get_pixmap(subsample, rect);
  } else {
    int p = 1;
    // Takes the largest listed reduction that does not exceed subsample, so the scaler only ever
    // has to shrink: 3 gives 2, 12 gives 8, and anything from 16 up gives 16.
    for (int q : {16, 8, 4, 2})
      if (q <= subsample) {
        p = q;
        break;
      }
    // Both sizes are rounded up from the full image. A width of 100 at subsample 3 has p = 2, an
    // input 50 wide and an output 34 wide.
    const int w = image.get_width(), h = image.get_height();
    GColorScaler scaler(ceil_div(w, p), ceil_div(h, p), ceil_div(w, subsample),
                        ceil_div(h, subsample));
    // The ratio is stated as p to subsample because the rounded sizes only come near it: 50 to 34
    // is not exactly 3 to 2, and a drifting ratio would change pixels in a bit-for-bit comparison.
    scaler.set_horz_ratio(p, subsample);
    scaler.set_vert_ratio(p, subsample);
    GRect needed;
    // Works back from the output rectangle to the part of the reduced image it depends on, so only
    // that part is rendered. The same rectangle must go to scale, since it tells where the input
    // pixels lie.
    scaler.get_input_rect(rect, needed);
    GP<GPixmap> input = image.get_pixmap(p, needed);
    pm = new GPixmap;
    scaler.scale(needed, *input, rect, *pm);
  }
  // The direct path may hand back a null pixmap, which the caller compares with expect_null.
  // Correction comes last, on the scaled pixels; doing it before scaling would round differently.
  if (pm && corr != 1) pm->color_correct(corr);
  return pm;
}

// RGB bytes, top row first.
std::vector<unsigned char> ppm_pixels(const GPixmap& pm) {
  std::vector<unsigned char> out;
  // The cast comes first so that the product is computed in size_t and not in int.
  out.reserve(static_cast<size_t>(pm.rows()) * pm.columns() * 3);
  // Row 0 is the bottom row, so counting down from the last one puts the top row first.
  for (int y = pm.rows() - 1; y >= 0; y--)
    for (int x = 0; x < pm.columns(); x++) {
      out.push_back(pm[y][x].r);
      out.push_back(pm[y][x].g);
      out.push_back(pm[y][x].b);
    }
  return out;
}

// Where the render first differs from the expected file, for the log.
std::string first_difference(const std::vector<unsigned char>& got, const std::string& path,
                             int width) {
  std::vector<unsigned char> file = read_file(path);
  // Skip the three header lines of the P6 file.
  size_t pos = 0;
  // Leaves pos just after the third newline, on the first pixel byte.
  for (int lines = 0; lines < 3 && pos < file.size(); pos++)
    if (file[pos] == '\n') lines++;
  for (size_t i = 0; i < got.size() && pos + i < file.size(); i++)
    if (got[i] != file[pos + i]) {
      // Three bytes make a pixel: with a width of 10, byte 65 belongs to pixel 21, which is column
      // 1 of row 2.
      const size_t pixel = i / 3;
      return "first difference at column " + std::to_string(pixel % width) + ", row from top " +
             std::to_string(pixel / width) + ": got " + std::to_string(got[i]) + ", expected " +
             std::to_string(file[pos + i]);
    }
  // Reached when the bytes both sides have agree, which includes an expected file that could not
  // be read.
  return "sizes differ";
}

class IW44Conformance : public ::testing::Test {
protected:
  // Runs before each test of the fixture. A skip raised here also keeps the test body from
  // running, so the bodies can rely on a loaded manifest.
  void SetUp() override {
    if (!std::filesystem::exists(corpus + "/manifest.json"))
      GTEST_SKIP() << "conformance corpus not found at " << corpus;
    manifest = minijson::parse_file(corpus + "/manifest.json");
  }
  minijson::Value manifest;
};

TEST_F(IW44Conformance, RendersMatchBitForBit) {
  int files = 0, calls = 0;
  for (const minijson::Value& entry : manifest["files"].array) {
    const std::string name = entry["file"].string;
    const std::vector<unsigned char> data = read_file(corpus + "/" + name);
    // Entries that expect an error for the whole file belong to DamagedImagesRaiseTheirMessages.
    if (!is_iw44_file(data) || entry.has("expect_error")) continue;
    SCOPED_TRACE(name);
    files++;
    GP<IWPixmap> image;
    try {
      image = decode_file(data);
    } catch (const GException& e) {
      ADD_FAILURE() << "decoding raised " << e.get_message();
      continue;
    }
    EXPECT_EQ(image->get_width(), entry["width"].as_int());
    EXPECT_EQ(image->get_height(), entry["height"].as_int());
    for (const minijson::Value& call : entry["calls"].array) {
      const std::string function = call["function"].string;
      if (function != "get_pixmap" && function != "get_bg_pixmap") continue;
      const minijson::Value& r = call["rect"];
      // The manifest gives two corners while GRect takes a corner and a size: [10, 20, 110, 70]
      // becomes GRect(10, 20, 100, 50).
      const GRect rect(r[0].as_int(), r[1].as_int(), r[2].as_int() - r[0].as_int(),
                       r[3].as_int() - r[1].as_int());
      const int subsample = call["subsample"].as_int();
      SCOPED_TRACE(function + " subsample " + std::to_string(subsample) + " rect " +
                   std::to_string(rect.xmin) + "," + std::to_string(rect.ymin) + "," +
                   std::to_string(rect.xmax) + "," + std::to_string(rect.ymax));
      calls++;
      if (call.has("expect_error")) {
        try {
          render_background(*image, rect, subsample, call["gamma"].number);
          ADD_FAILURE() << "expected the error " << call["expect_error"].string;
        } catch (const GException& e) {
          EXPECT_STREQ(e.get_message(), call["expect_error"].string.c_str());
        }
        continue;
      }
      GP<GPixmap> pm;
      try {
        pm = render_background(*image, rect, subsample, call["gamma"].number);
      } catch (const GException& e) {
        ADD_FAILURE() << "rendering raised " << e.get_message();
        continue;
      }
      if (call.has("expect_null") && call["expect_null"].boolean) {
        EXPECT_FALSE(pm);
        continue;
      }
      // A fatal check, because the lines below dereference pm; the size checks are fatal too, as a
      // digest of another size says nothing.
      ASSERT_TRUE(pm);
      ASSERT_EQ(pm->columns(), call["width"].as_int());
      ASSERT_EQ(pm->rows(), call["height"].as_int());
      const std::vector<unsigned char> pixels = ppm_pixels(*pm);
      const std::string digest = Sha256::of(pixels.data(), pixels.size());
      // The expected file is opened only after a digest mismatch, to locate the first wrong pixel
      // for the log.
      if (digest != call["pixels_sha256"].string)
        ADD_FAILURE() << "pixels differ; "
                      << first_difference(pixels, corpus + "/" + call["output"].string,
                                          pm->columns());
    }
  }
  // Lower limits keep the test from passing when the filters above select little or nothing.
  EXPECT_GT(files, 10);
  EXPECT_GT(calls, 50);
}

// Damaged images whose failure is the wavelet decoder's own message.
TEST_F(IW44Conformance, DamagedImagesRaiseTheirMessages) {
  int checked = 0;
  for (const minijson::Value& entry : manifest["files"].array) {
    if (!entry.has("expect_error")) continue;
    const std::string expected = entry["expect_error"].string;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Other messages are left out of this test.
    if (expected.rfind("(IW", 0) != 0) continue;
    const std::string name = entry["file"].string;
    SCOPED_TRACE(name);
    const std::vector<unsigned char> data = read_file(corpus + "/" + name);
    ASSERT_NE(form_kind(data), "");
    checked++;
    try {
      decode_file(data);
      ADD_FAILURE() << "expected the error " << expected;
    } catch (const GException& e) {
      EXPECT_EQ(std::string(e.get_message()), expected);
    }
  }
  EXPECT_GE(checked, 7);
}

} // namespace
