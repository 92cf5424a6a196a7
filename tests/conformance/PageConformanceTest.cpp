// The conformance corpus through the page decoder: page values, description
// texts, every rendering call (subsample and scaled forms) bit for bit, and
// the exact messages of the damaged files.
#include "common/MiniJson.h"
#include "common/QuietDecodeOwner.h"
#include "common/Sha256.h"
#include "document/NefoDecoder.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string dir = ORVEX_CONFORMANCE_DIR;

// Returns a string because the bytes serve both as decoder input and as the expected description
// text.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies each row into r, g, b order before hashing, so the digest does not depend on how GPixel
// lays out its members. Rows run from the last to the first because row 0 is at the bottom, and
// one buffer serves for all of them.
std::string pixmap_sha(const GPixmap& pm) {
  Sha256 sha;
  std::string row(static_cast<size_t>(pm.columns()) * 3, '\0');
  for (int r = pm.rows() - 1; r >= 0; --r) {
    const GPixel* p = pm[r];
    for (int c = 0; c < pm.columns(); ++c) {
      row[3 * c] = static_cast<char>(p[c].r);
      row[3 * c + 1] = static_cast<char>(p[c].g);
      row[3 * c + 2] = static_cast<char>(p[c].b);
    }
    sha.update(row.data(), row.size());
  }
  return sha.hex();
}

// Hashes columns() bytes of each row, top row first, which keeps the border out of the digest.
std::string bitmap_sha(const GBitmap& bm) {
  Sha256 sha;
  for (int r = bm.rows() - 1; r >= 0; --r) sha.update(bm[r], static_cast<size_t>(bm.columns()));
  return sha.hex();
}

// Corners to origin and size: [10, 20, 110, 70] gives a width of 100 and a height of 50.
GRect rect_of(const minijson::Value& v) {
  return GRect(v[0].as_int(), v[1].as_int(), v[2].as_int() - v[0].as_int(),
               v[3].as_int() - v[1].as_int());
}

// Builds the label of a failed call, such as "get_bitmap rect 0 0 100 50 sub 2"; the scaled forms
// add the four numbers of "all".
std::string describe(const minijson::Value& call) {
  std::string s = call["function"].string + " rect";
  for (size_t i = 0; i < 4; ++i) s += " " + std::to_string(call["rect"][i].as_int());
  if (call.has("subsample")) s += " sub " + std::to_string(call["subsample"].as_int());
  if (call.has("all"))
    for (size_t i = 0; i < 4; ++i) s += " " + std::to_string(call["all"][i].as_int());
  return s;
}

// Runs one call; returns "" when it matches, else what differs.
std::string run_call(const NefoImage& image, const minijson::Value& call) {
  const std::string fn = call["function"].string;
  GRect rect = rect_of(call["rect"]);
  // Optional fields fall back to gamma 0, alignment 1 and subsample 1. The scaled forms do not use
  // sub.
  double gamma = call.has("gamma") ? call["gamma"].number : 0.0;
  int align = call.has("align") ? call["align"].as_int() : 1;
  int sub = call.has("subsample") ? call["subsample"].as_int() : 1;
  // A call sets at most one of these two, and the checks below use that to tell a pixmap result
  // from a bitmap one.
  GP<GPixmap> pm;
  GP<GBitmap> bm;
  try {
    // The scaled names reach the same methods as the plain ones, through the overloads that take
    // the rectangle "all" in place of a subsample.
    if (fn == "get_pixmap")
      pm = image.get_pixmap(rect, sub, gamma);
    else if (fn == "get_bg_pixmap")
      pm = image.get_bg_pixmap(rect, sub, gamma);
    else if (fn == "get_fg_pixmap")
      pm = image.get_fg_pixmap(rect, sub, gamma);
    else if (fn == "get_bitmap")
      bm = image.get_bitmap(rect, sub, align);
    else if (fn == "get_pixmap_scaled")
      pm = image.get_pixmap(rect, rect_of(call["all"]), gamma);
    else if (fn == "get_bitmap_scaled")
      bm = image.get_bitmap(rect, rect_of(call["all"]), align);
    else
      return "unknown function";
  } catch (const GException& ex) {
    // An exception is a match only when the manifest expects an error with exactly this text; in
    // any other case the message itself becomes the report.
    if (call.has("expect_error") && call["expect_error"].string == ex.get_message()) return "";
    return std::string("raised ") + ex.get_message();
  }
  // From here on the call returned normally, so an expected error has failed to appear. This and
  // the null check must precede the comparisons, whose expected values describe a real image.
  if (call.has("expect_error")) return "expected error " + call["expect_error"].string;
  if (call.has("expect_null")) return (pm || bm) ? "expected null" : "";
  if (!pm && !bm) return "null result";
  if (pm) {
    // The size is compared before the digest, so a wrong size is reported as such and not as
    // differing pixels.
    if (pm->columns() != call["width"].as_int() || pm->rows() != call["height"].as_int())
      return "size " + std::to_string(pm->columns()) + "x" + std::to_string(pm->rows());
    return pixmap_sha(*pm) == call["pixels_sha256"].string ? "" : "pixels differ";
  }
  if (bm->columns() != call["width"].as_int() || bm->rows() != call["height"].as_int())
    return "size " + std::to_string(bm->columns()) + "x" + std::to_string(bm->rows());
  // Gray levels and border are compared only where the manifest records them.
  if (call.has("grays") && bm->get_grays() != call["grays"].as_int())
    return "grays " + std::to_string(bm->get_grays());
  if (call.has("border") && bm->get_border() != call["border"].as_int())
    return "border " + std::to_string(bm->get_border());
  return bitmap_sha(*bm) == call["pixels_sha256"].string ? "" : "pixels differ";
}

} // namespace

TEST(PageConformance, EveryManifestCase) {
  if (!std::filesystem::exists(dir + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << dir;
  minijson::Value manifest = minijson::parse_file(dir + "/manifest.json");
  int calls = 0;
  for (const minijson::Value& file : manifest["files"].array) {
    const std::string name = file["file"].string;
    SCOPED_TRACE(name);
    std::string bytes = read_file(dir + "/" + name);
    MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    // Declared before the decoding so that it outlives the temporary decoder, which is given its
    // address.
    QuietDecodeOwner owner;
    GP<NefoImage> image = new NefoImage();
    std::string error;
    try {
      // The message is kept rather than reported at once, because a damaged file is supposed to
      // throw. An empty error means that decoding finished.
      NefoDecoder(in, &owner).decode(*image);
    } catch (const GException& ex) {
      error = ex.get_message();
    }
    if (file.has("expect_error")) {
      EXPECT_EQ(error, file["expect_error"].string);
      // The image may be only partly filled after an error, so none of its values are compared.
      continue;
    }
    // Fatal, since the values below mean nothing if decoding stopped early.
    ASSERT_EQ(error, "");
    EXPECT_EQ(std::string(image->get_mimetype()), file["mime_type"].string);
    EXPECT_EQ(image->get_width(), file["width"].as_int());
    EXPECT_EQ(image->get_height(), file["height"].as_int());
    EXPECT_EQ(image->get_version(), file["version"].as_int());
    EXPECT_EQ(image->get_dpi(), file["dpi"].as_int());
    // The one value compared with a tolerance, as it is a floating-point number.
    EXPECT_NEAR(image->get_gamma(), file["gamma"].number, 1e-9);
    if (file.has("annotation")) {
      EXPECT_EQ(std::string(image->get_annotation()), file["annotation"].string);
    }
    if (file.has("description")) {
      // The manifest names a file holding the expected text, and its bytes must match exactly,
      // line ends included.
      EXPECT_EQ(std::string(image->get_description()),
                read_file(dir + "/" + file["description"]["output"].string));
    }
    for (const minijson::Value& call : file["calls"].array) {
      // Comparing with "" makes the returned reason appear in the failure. The remaining calls
      // still run after a mismatch.
      EXPECT_EQ(run_call(*image, call), "") << describe(call);
      ++calls;
    }
  }
  EXPECT_GT(calls, 0);
}
