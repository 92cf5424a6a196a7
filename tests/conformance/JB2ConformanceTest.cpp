// The conformance corpus at the codec level: every page mask whose expected
// get_bitmap render can be reproduced from the Sjbz chunk alone.
#include "codec/JB2Codec.h"
#include "common/MiniJson.h"
#include "common/Sha256.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string dir = ORVEX_CONFORMANCE_DIR;

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The payload of the first Sjbz chunk of a FORM:NEFO page, or false.
bool find_sjbz(const std::vector<unsigned char>& file, std::vector<unsigned char>& payload) {
  MemoryByteStream mem(file.data(), static_cast<int>(file.size()));
  IFFByteStream iff(mem);
  GString id;
  // The first get_chunk must open the outer form; its id joins the container and the kind, as in
  // "FORM:NEFO". Zero means there was no chunk to open.
  if (iff.get_chunk(id) == 0 || id != "FORM:NEFO") return false;
  for (;;) {
    int depth = iff.depth();
    int size = iff.get_chunk(id);
    if (iff.depth() == depth) return false; // end of the form
    if (size == 0) return false;            // a zero-size chunk ends the page
    if (id == "Sjbz") {
      // Sized by the chunk header first, then cut to what readall delivered, so a truncated file
      // hands the decoder only bytes that were really read, without zero padding.
      payload.resize(static_cast<size_t>(size));
      payload.resize(static_cast<size_t>(iff.readall(payload.data(), size)));
      return true;
    }
    // The chunk has to be closed before the next get_chunk, otherwise the search would go on
    // inside it and the depth comparison would no longer mark the end of the form.
    iff.close_chunk();
  }
}

// The codec fills the image passed to code. A GException from a damaged stream goes through to the
// caller, which either reports it or compares its message.
GP<JB2Image> decode_jb2(const std::vector<unsigned char>& payload) {
  MemoryByteStream in(payload.data(), static_cast<int>(payload.size()));
  GP<JB2Image> image = new JB2Image;
  JB2Codec codec(in);
  codec.code(image);
  return image;
}

// Pixel bytes as a PGM holds them: top row first, no border.
std::string pixels_sha256(const GBitmap& bm) {
  // Rows are hashed one at a time, which gives the same digest as hashing them joined together.
  // Passing columns() as the length is what leaves the border bytes out.
  Sha256 sha;
  for (int r = bm.rows() - 1; r >= 0; --r) sha.update(bm[r], static_cast<size_t>(bm.columns()));
  return sha.hex();
}

} // namespace

TEST(JB2Conformance, GetBitmapRendersMatch) {
  if (!std::filesystem::exists(dir + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << dir;
  minijson::Value manifest = minijson::parse_file(dir + "/manifest.json");
  int checked = 0;
  for (const minijson::Value& file : manifest["files"].array) {
    if (!file.has("calls")) continue;
    const std::string name = file["file"].string;
    // Looks through the calls before anything is read, so that files without a usable get_bitmap
    // call are not decoded for nothing.
    bool wanted = false;
    for (const minijson::Value& call : file["calls"].array)
      wanted = wanted || (call["function"].string == "get_bitmap" && !call.has("expect_null"));
    std::vector<unsigned char> payload;
    // The order matters: an unwanted file is never read. A wanted one without an Sjbz chunk is
    // passed over silently, since this level has no mask to render.
    if (!wanted || !find_sjbz(read_file(dir + "/" + name), payload)) continue;
    GP<JB2Image> image;
    try {
      image = decode_jb2(payload);
    } catch (const GException& e) {
      ADD_FAILURE() << name << ": " << e.get_message();
      // There is no image to run the calls on, so the failure is recorded once and the next file
      // is tried.
      continue;
    }
    EXPECT_EQ(image->get_width(), file["width"].as_int()) << name;
    EXPECT_EQ(image->get_height(), file["height"].as_int()) << name;
    for (const minijson::Value& call : file["calls"].array) {
      // The scaled forms and null results belong to the page decoder.
      if (call["function"].string != "get_bitmap" || call.has("expect_null")) continue;
      const minijson::Value& r = call["rect"];
      // Turns the corners of the manifest into origin and size: [5, 5, 25, 15] is 20 wide and 10
      // high.
      GRect rect(r[0].as_int(), r[1].as_int(), r[2].as_int() - r[0].as_int(),
                 r[3].as_int() - r[1].as_int());
      int subsample = call["subsample"].as_int();
      // An alignment of 1 stands in when the manifest names none.
      int align = call.has("align") ? call["align"].as_int() : 1;
      std::string where = name + " s" + std::to_string(subsample) + " rect " +
                          std::to_string(rect.xmin) + "," + std::to_string(rect.ymin);
      // These calls are meant to throw, so the bitmap is dropped and only the message counts. They
      // are included in checked like the successful renders.
      if (call.has("expect_error")) {
        try {
          image->get_bitmap(rect, subsample, align);
          ADD_FAILURE() << where << ": no error";
        } catch (const GException& e) {
          EXPECT_EQ(std::string(e.get_message()), call["expect_error"].string) << where;
        }
        ++checked;
        continue;
      }
      GP<GBitmap> bm = image->get_bitmap(rect, subsample, align);
      // Size, gray levels and border are compared apart from the digest, which covers neither the
      // gray count nor the border and would not tell why it differs.
      EXPECT_EQ(bm->columns(), call["width"].as_int()) << where;
      EXPECT_EQ(bm->rows(), call["height"].as_int()) << where;
      EXPECT_EQ(bm->get_grays(), call["grays"].as_int()) << where;
      EXPECT_EQ(bm->get_border(), call["border"].as_int()) << where;
      EXPECT_EQ(pixels_sha256(*bm), call["pixels_sha256"].string) << where;
      ++checked;
    }
  }
  std::printf("checked %d get_bitmap calls\n", checked);
  // Guards against a run that passes because the filters above left hardly any calls.
  EXPECT_GT(checked, 15);
}

// Damaged files whose message comes from the JB2 decoder itself.
TEST(JB2Conformance, JB2ErrorMessages) {
  if (!std::filesystem::exists(dir + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << dir;
  minijson::Value manifest = minijson::parse_file(dir + "/manifest.json");
  int checked = 0;
  for (const minijson::Value& file : manifest["files"].array) {
    if (!file.has("expect_error")) continue;
    const std::string& expected = file["expect_error"].string;
    // A prefix test, since rfind may not look past position 0. Messages that start otherwise come
    // from elsewhere and are not compared here.
    if (expected.rfind("Corrupted file: ", 0) != 0) continue;
    const std::string name = file["file"].string;
    std::vector<unsigned char> payload;
    // Fatal, because the damage has to lie inside the Sjbz data: without a payload the decoder
    // would fail for another reason, or not at all.
    ASSERT_TRUE(find_sjbz(read_file(dir + "/" + name), payload)) << name;
    try {
      decode_jb2(payload);
      ADD_FAILURE() << name << ": no error";
    } catch (const GException& e) {
      EXPECT_EQ(std::string(e.get_message()), expected) << name;
    }
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

// Uses its own manifest, bench.json, where each file has a single render entry instead of a list
// of calls. It compares gray levels and pixels; nothing here measures time. A decoding error is
// not caught and so fails the test.
TEST(JB2Conformance, BenchmarkTextPage) {
  const std::string bench = dir + "/bench";
  if (!std::filesystem::exists(bench + "/bench.json")) GTEST_SKIP() << "bench documents absent";
  minijson::Value doc = minijson::parse_file(bench + "/bench.json");
  for (const minijson::Value& file : doc["files"].array) {
    // The presence check must come first, so that the function name is read only from an entry
    // that has a render.
    if (!file.has("render") || file["render"]["function"].string != "get_bitmap") continue;
    std::vector<unsigned char> payload;
    ASSERT_TRUE(find_sjbz(read_file(bench + "/" + file["file"].string), payload));
    GP<JB2Image> image = decode_jb2(payload);
    const minijson::Value& call = file["render"];
    const minijson::Value& r = call["rect"];
    GRect rect(r[0].as_int(), r[1].as_int(), r[2].as_int() - r[0].as_int(),
               r[3].as_int() - r[1].as_int());
    GP<GBitmap> bm = image->get_bitmap(rect, call["subsample"].as_int(), call["align"].as_int());
    EXPECT_EQ(bm->get_grays(), call["grays"].as_int());
    EXPECT_EQ(pixels_sha256(*bm), call["pixels_sha256"].string) << file["file"].string;
  }
}
