/*
 * Feeds JB2 record streams to the decoder and compares the image that comes out, shape by shape
 * and placement by placement, with what was written. The streams come from hex vectors in a JSON
 * file, from JB2RecordEncoder for well-formed pages, and from JB2TestEncoder for raw records and
 * numbers. Whole streams go through decode_jb2, which makes a fresh codec and image; the number
 * tests call decode_num themselves and must repeat the encoder's ranges and order, since the
 * stream holds no marks between numbers. Expected failures are compared by their exact message.
 */
#include "codec/JB2Codec.h"
#include "codec/JB2TestEncoder.h"
#include "common/BufferStream.h"
#include "common/JB2Shapes.h"
#include "common/MiniJson.h"
#include "jb2/JB2RecordEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

// A call that returns normally gives a marker string, so a missing error fails the comparison like
// a wrong one. Exceptions of other types pass through to the test framework.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no exception)";
}

// Four by four with 2 + 2 + 4 + 2 = 10 black pixels; the pixel counts in the Placements test rest
// on that number.
const std::vector<std::string> glyph = {".XX.", "X..X", "XXXX", "X..X"};

} // namespace

// The reference record vector, read back: every shape, parent and placement
// (copies are placed for the library box's corner with the full bitmap).
TEST(JB2Codec, DecodesTheReferenceRecordVector) {
  std::string path = std::string(ORVEX_CONFORMANCE_DIR) + "/encoder_vectors.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "conformance folder absent: " << path;
  minijson::Value root = minijson::parse_file(path);
  for (const minijson::Value& vec : root["jb2"].array) {
    GP<JB2Image> image = decode_jb2(from_hex(vec["expected_hex"].string));
    // Library numbers count only the shapes that later records can refer to, so they drift from
    // the shape indices: after one image-only shape, the first library shape has library number 0
    // but shape index 1.
    std::vector<int> library; // library number -> shape index
    int shapes = 0, placements = 0;
    for (const minijson::Value& rec : vec["records"].array) {
      const std::string& type = rec["type"].string;
      SCOPED_TRACE(type + " record");
      if (type == "START") {
        EXPECT_EQ(image->get_width(), rec["width"].as_int());
        EXPECT_EQ(image->get_height(), rec["height"].as_int());
        continue;
      }
      if (type == "COMMENT") {
        EXPECT_STREQ(image->comment, rec["text"].string.c_str());
        continue;
      }
      if (type == "END" || type == "STOP") continue;
      int placed_shape;
      // A copy adds a placement but no shape, so the shape counter stays where it is.
      if (type == "COPIED_SHAPE") {
        placed_shape = library.at(static_cast<size_t>(rec["match"].as_int()));
      } else {
        // ASSERT rather than EXPECT: a missing shape ends the test before get_shape is called with
        // an index past the end.
        ASSERT_LT(shapes, image->get_shape_count());
        const JB2ShapeRecord& shape = image->get_shape(shapes);
        std::vector<std::string> expected;
        for (const minijson::Value& row : rec["shape"]["rows_top_down"].array)
          expected.push_back(row.string);
        EXPECT_EQ(rows_of(*shape.bits), expected);
        // Parents are shape indices, not library numbers; -1 marks a shape coded on its own and -2
        // non-shape data.
        int parent = type == "NON_SHAPE_DATA" ? -2 : -1;
        // A prefix test, so each refined variant gets the shape it was matched with as its parent.
        if (type.rfind("REFINED", 0) == 0)
          parent = library.at(static_cast<size_t>(rec["match"].as_int()));
        EXPECT_EQ(shape.parent, parent);
        // Image-only shapes and non-shape data take a shape index but no library number; adding
        // them here would shift the matches of later records.
        if (type == "NEW_SHAPE" || type == "NEW_SHAPE_LIBRARY_ONLY" || type == "REFINED_SHAPE" ||
            type == "REFINED_SHAPE_LIBRARY_ONLY")
          library.push_back(shapes);
        placed_shape = shapes++;
        // A record without a position yields a shape and no placement.
        if (!rec.has("left")) continue;
      }
      ASSERT_LT(placements, image->get_placement_count());
      const JB2Placement& p = image->get_placement(placements++);
      EXPECT_EQ(p.shape, placed_shape);
      EXPECT_EQ(p.left, rec["left"].as_int());
      EXPECT_EQ(p.bottom, rec["bottom"].as_int());
    }
    // The loop checks only what the records list; the totals catch extra shapes or placements.
    EXPECT_EQ(image->get_shape_count(), shapes);
    EXPECT_EQ(image->get_placement_count(), placements);
  }
}

TEST(JB2Codec, NumbersOverFullAndDegenerateRanges) {
  struct Range {
    int low, high;
  } ranges[] = {{0, 11}, {0, 0x3FFFF}, {-0x3FFFF, 0x3FFFF}, {1, 300}, {-5, -1}, {7, 7}};
  for (const Range& r : ranges) {
    // Both ends and the middle, with 0 and -1 added below where the range holds them, to cover the
    // change of sign. For 0..11 this gives 0, 11, 5 and 0 again; a repeat is coded in contexts
    // that have already adapted.
    std::vector<int> values = {r.low, r.high, (r.low + r.high) / 2};
    if (r.low <= 0 && r.high >= 0) values.push_back(0);
    if (r.low <= -1 && r.high >= -1) values.push_back(-1);
    JB2TestEncoder enc;
    for (int v : values) enc.num(v, r.low, r.high, JB2TestEncoder::IMAGE_SIZE);
    std::vector<unsigned char> bytes = enc.finish();
    BufferStream in(bytes);
    JB2Codec codec(in);
    // A root of 0 stands for a context tree not yet begun. The same variable goes through all the
    // calls, so the decoder's contexts adapt in step with the encoder's.
    int root = 0;
    for (int v : values)
      EXPECT_EQ(codec.decode_num(r.low, r.high, root), v) << r.low << ".." << r.high;
  }
  // low = high and an empty range (low 0, high -1: an empty library) consume
  // no bits: the numbers after them decode the same as without them.
  JB2TestEncoder enc;
  for (int v = 0; v < 50; ++v) enc.num(v * 7 % 256, 0, 255, JB2TestEncoder::COMMENT_BYTE);
  std::vector<unsigned char> bytes = enc.finish();
  BufferStream in(bytes);
  JB2Codec codec(in);
  // Three separate roots, so the two reads without bits cannot touch the context tree of the
  // bytes.
  int degenerate = 0, empty = 0, bytes_root = 0;
  EXPECT_EQ(codec.decode_num(42, 42, degenerate), 42);
  EXPECT_EQ(codec.decode_num(0, -1, empty), 0);
  for (int v = 0; v < 50; ++v) ASSERT_EQ(codec.decode_num(0, 255, bytes_root), v * 7 % 256);
  int bad = 999999;
  EXPECT_EQ(message_of([&] { codec.decode_num(0, 1, bad); }),
            "(JB2Codec::CodeNum) Illegal NumContext");
}

// Placements on a new row, on the same row (a copy, placed by its library
// box) and on a new row far left, which wraps past the page's left edge.
TEST(JB2Codec, Placements) {
  BufferStream out;
  JB2RecordEncoder enc(out);
  enc.start(40, 30, true);
  GP<GBitmap> shape = bitmap_of(glyph);
  // Columns 2 to 5 and rows 26 to 29, so the glyph touches the top of the 30-row page.
  enc.new_shape(JB2RecordEncoder::NEW_SHAPE, *shape, 2, 26); // new row
  enc.copied_shape(0, 7, 25);                                // same row
  enc.new_shape(JB2RecordEncoder::NEW_SHAPE_IMAGE_ONLY, *shape, -11, 18);
  enc.comment("hello");
  enc.end();
  GP<JB2Image> image = decode_jb2(out.data);
  ASSERT_EQ(image->get_placement_count(), 3);
  EXPECT_EQ(image->get_shape_count(), 2);
  EXPECT_STREQ(image->comment, "hello");
  const JB2Placement& a = image->get_placement(0);
  EXPECT_EQ(a.left, 2);
  EXPECT_EQ(a.bottom, 26);
  const JB2Placement& b = image->get_placement(1);
  EXPECT_EQ(b.shape, 0);
  EXPECT_EQ(b.left, 7); // previous right (1-based 6) + 2, made 0-based
  EXPECT_EQ(b.bottom, 25);
  const JB2Placement& c = image->get_placement(2);
  // -11 comes back modulo 65536 as 65525, far right of the 40-column page.
  EXPECT_EQ(c.left, 65536 - 11);
  // The top is row 22 and the glyph is four rows high, so its bottom is row 19, or 18 counted from
  // 0.
  EXPECT_EQ(c.bottom, 18); // row bottom 27 - 5 is the top (1-based)
  // The wrapped placement lies outside the page; the others render.
  GP<GBitmap> bm = image->get_bitmap();
  EXPECT_EQ(bm->get_grays(), 2);
  int black = 0;
  for (int r = 0; r < bm->rows(); ++r)
    for (int col = 0; col < bm->columns(); ++col) black += (*bm)[r][col];
  // The copy covers columns 7 to 10 and the first glyph ends at column 5, so no black pixel is
  // counted twice.
  EXPECT_EQ(black, 2 * 10);
  EXPECT_EQ((*bm)[29][3], 1); // top row of the first glyph: ".XX."
  GP<GBitmap> reduced = image->get_bitmap(3);
  // Blocks of 3 by 3 hold 0 to 9 black pixels, hence 10 levels; 40 columns round up to 14 blocks
  // and 30 rows make 10. Each block stores its count, so the sum below stays at 20.
  EXPECT_EQ(reduced->get_grays(), 10);
  EXPECT_EQ(reduced->columns(), 14);
  EXPECT_EQ(reduced->rows(), 10);
  int sum = 0;
  for (int r = 0; r < reduced->rows(); ++r)
    for (int col = 0; col < reduced->columns(); ++col) sum += (*reduced)[r][col];
  EXPECT_EQ(sum, 2 * 10);
}

// Decoding ends at a STOP record: what follows (here a shape too tall to be
// decoded) is never read.
TEST(JB2Codec, StopRecordEndsTheStream) {
  JB2TestEncoder enc;
  enc.start(10, 10);
  enc.type(JB2TestEncoder::STOP);
  enc.type(JB2TestEncoder::NEW_SHAPE_LIBRARY_ONLY);
  enc.abs_size(1, 70000);
  GP<JB2Image> image = decode_jb2(enc.finish());
  EXPECT_EQ(image->get_width(), 10);
  EXPECT_EQ(image->get_shape_count(), 0);
}

TEST(JB2Codec, DamagedStreams) {
  struct Case {
    const char* name;
    std::function<void(JB2TestEncoder&)> write;
    const char* message;
  } cases[] = {
      {"no start", [](JB2TestEncoder& e) { e.type(11); }, "Corrupted file: No start record"},
      {"location before start",
       [](JB2TestEncoder& e) {
         e.type(3);
         e.abs_size(0, 0);
       },
       "Corrupted file: No start record"},
      {"copy from empty library",
       [](JB2TestEncoder& e) {
         e.start(10, 10);
         // With an empty library the match number has the range 0 to -1 and decodes to 0 without
         // using bits, so it is the subscript check that stops the copy.
         e.type(7);
       },
       "Illegal GArray subscript"},
      {"image too wide", [](JB2TestEncoder& e) { e.start(65536, 10); },
       "Corrupted file: JB2 image size exceeds 65535"},
      {"shape too tall",
       [](JB2TestEncoder& e) {
         e.start(10, 10);
         e.type(2);
         e.abs_size(1, 70000);
       },
       "Corrupted file: Illegal JB2 shape size"},
      {"too many pixels",
       [](JB2TestEncoder& e) {
         e.start(100, 100);
         e.type(2);
         // Neither side is over 65535, but the product is about 4.29 billion pixels, so the limit
         // on the total has to catch it.
         e.abs_size(65535, 65535);
       },
       "Corrupted file: JB2 data exceed the decoding limits"},
  };
  for (const Case& c : cases) {
    JB2TestEncoder enc;
    c.write(enc);
    // Finished outside the lambda, so that only errors raised by decoding are compared.
    std::vector<unsigned char> bytes = enc.finish();
    EXPECT_EQ(message_of([&] { decode_jb2(bytes); }), c.message) << c.name;
  }
  // A codec decodes one image only.
  JB2TestEncoder enc;
  enc.start(5, 5);
  enc.type(11);
  std::vector<unsigned char> bytes = enc.finish();
  BufferStream in(bytes);
  JB2Codec codec(in);
  GP<JB2Image> image = new JB2Image;
  codec.code(image);
  EXPECT_EQ(message_of([&] { codec.code(image); }),
            "Please use a fresh JB2Codec to code a new image");
  GP<JB2Image> unsized = new JB2Image;
  EXPECT_EQ(message_of([&] { unsized->get_bitmap(); }),
            "Cannot create bitmap image for an unsized JB2Image object");
  // Blocks of 16 by 16 need 16 * 16 + 1 = 257 gray levels, more than a byte can tell apart.
  EXPECT_EQ(message_of([&] { image->get_bitmap(16); }),
            "(GBitmap::set_grays) Illegal number of gray levels");
}

// Direct coding: a 1x1 shape is one decision in context 0; empty shapes
// code nothing.
TEST(JB2Codec, TinyAndEmptyShapes) {
  BufferStream out;
  JB2RecordEncoder enc(out);
  enc.start(8, 8, true);
  // The second shape has 3 columns and no rows, the third 2 rows and no columns. The one-pixel
  // shape after them decodes correctly only if the empty ones left the coder in step.
  for (GP<GBitmap> shape :
       {bitmap_of({"X"}), bitmap_of({}, 3), bitmap_of({"", ""}), bitmap_of({"."})})
    enc.new_shape(JB2RecordEncoder::NEW_SHAPE_LIBRARY_ONLY, *shape);
  enc.end();
  GP<JB2Image> image = decode_jb2(out.data);
  ASSERT_EQ(image->get_shape_count(), 4);
  EXPECT_EQ(rows_of(*image->get_shape(0).bits), (std::vector<std::string>{"X"}));
  EXPECT_EQ(image->get_shape(1).bits->columns(), 3);
  EXPECT_EQ(image->get_shape(1).bits->rows(), 0);
  EXPECT_EQ(image->get_shape(2).bits->rows(), 2);
  EXPECT_EQ(rows_of(*image->get_shape(3).bits), (std::vector<std::string>{"."}));
}
