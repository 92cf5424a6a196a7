// The record encoder: exact bytes of the reference vectors, and every record
// type read back by our decoder.
#include "codec/JB2Codec.h"
#include "common/BufferStream.h"
#include "common/JB2Shapes.h"
#include "common/MiniJson.h"
#include "core/GException.h"
#include "jb2/JB2ImageEncoder.h"
#include "jb2/JB2RecordEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

JB2RecordEncoder::Type type_named(const std::string& name) {
  // A name's position is cast straight to the enum, so the order must follow the numeric values of
  // Type: "REFINED_SHAPE" at index 4 becomes the type with value 4. The loop bound of 12 must
  // change along with the list.
  static const char* names[] = {"START",
                                "NEW_SHAPE",
                                "NEW_SHAPE_LIBRARY_ONLY",
                                "NEW_SHAPE_IMAGE_ONLY",
                                "REFINED_SHAPE",
                                "REFINED_SHAPE_LIBRARY_ONLY",
                                "REFINED_SHAPE_IMAGE_ONLY",
                                "COPIED_SHAPE",
                                "NON_SHAPE_DATA",
                                "STOP",
                                "COMMENT",
                                "END"};
  for (int i = 0; i < 12; ++i)
    if (name == names[i]) return static_cast<JB2RecordEncoder::Type>(i);
  throw std::runtime_error("unknown record type " + name);
}

// bitmap_of takes the width from the first row, so all rows of a vector's shape need the same
// length.
GP<GBitmap> shape_of(const minijson::Value& rec) {
  std::vector<std::string> rows;
  for (const minijson::Value& row : rec["shape"]["rows_top_down"].array) rows.push_back(row.string);
  return bitmap_of(rows);
}

} // namespace

TEST(JB2RecordEncoder, ReproducesTheReferenceVectorsByteForByte) {
  std::string path = std::string(ORVEX_CONFORMANCE_DIR) + "/encoder_vectors.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "conformance folder absent: " << path;
  minijson::Value root = minijson::parse_file(path);
  // Without this check an empty list would pass with nothing compared.
  ASSERT_GT(root["jb2"].size(), 0u);
  for (const minijson::Value& vec : root["jb2"].array) {
    BufferStream out;
    {
      JB2RecordEncoder enc(out);
      for (const minijson::Value& rec : vec["records"].array) {
        using T = JB2RecordEncoder;
        T::Type type = type_named(rec["type"].string);
        // Positions a vector leaves out become 0, so the calls below can pass left and bottom for
        // every shape record, placed or not.
        int left = rec.has("left") ? rec["left"].as_int() : 0;
        int bottom = rec.has("bottom") ? rec["bottom"].as_int() : 0;
        switch (type) {
        case T::START:
          enc.start(rec["width"].as_int(), rec["height"].as_int(), rec["lossless"].as_int() != 0);
          break;
        case T::COMMENT:
          enc.comment(rec["text"].string);
          break;
        case T::NEW_SHAPE:
        case T::NEW_SHAPE_LIBRARY_ONLY:
        case T::NEW_SHAPE_IMAGE_ONLY:
          enc.new_shape(type, *shape_of(rec), left, bottom);
          break;
        case T::REFINED_SHAPE:
        case T::REFINED_SHAPE_LIBRARY_ONLY:
        case T::REFINED_SHAPE_IMAGE_ONLY:
          enc.refined_shape(type, rec["match"].as_int(), *shape_of(rec), left, bottom);
          break;
        case T::COPIED_SHAPE:
          enc.copied_shape(rec["match"].as_int(), left, bottom);
          break;
        case T::NON_SHAPE_DATA:
          enc.non_shape(*shape_of(rec), left, bottom);
          break;
        case T::END:
          enc.end();
          break;
        default:
          // Reached by STOP, which type_named knows but this switch does not handle. An unknown
          // name has already thrown by then.
          FAIL() << "record type not in the vector format: " << rec["type"].string;
        }
      }
    }
    // Compared after the inner block, once the encoder has been destroyed. Hex text makes a
    // mismatch readable in the test output.
    EXPECT_EQ(to_hex(out.data), vec["expected_hex"].string);
  }
}

// Every record type with shapes at the page edges and beyond them, read back
// with the decoder: shapes, parents and placements as written.
TEST(JB2RecordEncoder, EveryRecordTypeReadsBack) {
  GP<GBitmap> a = bitmap_of({".XX.", "X..X", "XXXX", "X..X"});
  // The blank last row belongs to the shape: rows_of below compares whole bitmaps, so a coder that
  // trimmed it would fail.
  GP<GBitmap> b = bitmap_of({"..X..", ".X.X.", "XXXXX", "....."});
  GP<GBitmap> c = bitmap_of({".XX..", "X..X.", "XXXX.", "X..XX", "....X"});
  GP<GBitmap> empty = bitmap_of({"...", "..."});
  BufferStream out;
  {
    JB2RecordEncoder enc(out);
    enc.start(40, 30, true);
    enc.comment("edge cases");
    // new_shape and refined_shape return the shape's library number, or -1 for image-only records,
    // which do not enter the library. Later matches use these numbers: here a is 0, b is 1, c is
    // 2, the refined a is 3 and the empty shape is 4. At bottom 26 the four rows of a end exactly
    // at the top row, 29.
    EXPECT_EQ(enc.new_shape(JB2RecordEncoder::NEW_SHAPE, *a, 0, 26), 0);
    EXPECT_EQ(enc.new_shape(JB2RecordEncoder::NEW_SHAPE_LIBRARY_ONLY, *b), 1);
    // Five columns from 36 reach column 40, one past the right edge of the 40-wide page.
    EXPECT_EQ(enc.new_shape(JB2RecordEncoder::NEW_SHAPE_IMAGE_ONLY, *b, 36, 0), -1);
    enc.copied_shape(1, -2, 10);
    EXPECT_EQ(enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE, 0, *c, 20, 20), 2);
    EXPECT_EQ(enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE_LIBRARY_ONLY, 2, *a), 3);
    // Crosses two edges at once: columns 38 to 42 and rows 28 to 31 on a page that ends at column
    // 39 and row 29.
    EXPECT_EQ(enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE_IMAGE_ONLY, 3, *b, 38, 28), -1);
    enc.new_shape(JB2RecordEncoder::NEW_SHAPE, *empty, 5, 5);
    enc.copied_shape(4, 30, 3);
    // Non-shape data fits the corner exactly, covering columns 35 to 39 and rows 25 to 29.
    enc.non_shape(*c, 35, 25);
    enc.copied_shape(0, 1, 1);
    enc.end();
  }
  GP<JB2Image> image = decode_jb2(out.data);
  EXPECT_EQ(image->get_width(), 40);
  EXPECT_EQ(image->get_height(), 30);
  EXPECT_STREQ(image->comment, "edge cases");
  struct Expect {
    GP<GBitmap> bits;
    int parent;
  };
  // The decoded image numbers image-only shapes and non-shape data too, so these indices run ahead
  // of the library numbers. The refinement of library shape 2 therefore has parent 3, since the
  // image-only b took index 2. A parent of -1 means no reference, and -2 marks non-shape data.
  std::vector<Expect> shapes = {{a, -1}, {b, -1}, {b, -1},     {c, 0},
                                {a, 3},  {b, 4},  {empty, -1}, {c, -2}};
  // The counts are asserted, not just expected, because the loops below index by them.
  ASSERT_EQ(image->get_shape_count(), static_cast<int>(shapes.size()));
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(rows_of(*image->get_shape(static_cast<int>(i)).bits), rows_of(*shapes[i].bits)) << i;
    EXPECT_EQ(image->get_shape(static_cast<int>(i)).parent, shapes[i].parent) << i;
  }
  struct Place {
    int left, bottom, shape;
  };
  // Nine placements: six of the eight shapes are placed by their own records and three more come
  // from copies, while the two library-only shapes add none. The copy written at left -2 reads
  // back as 0xFFFE, its 16-bit unsigned form.
  std::vector<Place> placements = {{0, 26, 0},  {36, 0, 2},  {0xFFFE, 10, 1},
                                   {20, 20, 3}, {38, 28, 5}, {5, 5, 6},
                                   {30, 3, 6},  {35, 25, 7}, {1, 1, 0}};
  ASSERT_EQ(image->get_placement_count(), static_cast<int>(placements.size()));
  for (size_t i = 0; i < placements.size(); ++i) {
    const JB2Placement& p = image->get_placement(static_cast<int>(i));
    EXPECT_EQ(p.left, placements[i].left) << i;
    EXPECT_EQ(p.bottom, placements[i].bottom) << i;
    EXPECT_EQ(p.shape, placements[i].shape) << i;
  }
}

// Thousands of shapes at scattered places fill the number-context tree; coder
// and decoder must then share the overflow cell in step.
TEST(JB2RecordEncoder, StaysInStepWhenNumberContextsRunOut) {
  std::mt19937 rng(11);
  struct Placed {
    GP<GBitmap> bits;
    int left, bottom;
  };
  std::vector<Placed> placed;
  BufferStream out;
  {
    JB2RecordEncoder enc(out);
    // Positions stay below 59000 and sides at 40 or less, so each shape lies inside the page and
    // the test exercises only the number coding.
    enc.start(60000, 60000, false);
    for (int i = 0; i < 6000; ++i) {
      int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
      GP<GBitmap> bm = new GBitmap(h, w);
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) (*bm)[r][c] = (rng() % 3) == 0;
      int left = static_cast<int>(rng() % 59000), bottom = static_cast<int>(rng() % 59000);
      // Image-only records keep the shapes out of the library, so it does not grow with the 6000
      // shapes.
      enc.new_shape(JB2RecordEncoder::NEW_SHAPE_IMAGE_ONLY, *bm, left, bottom);
      placed.push_back({bm, left, bottom});
    }
    // Shows that the tree really is full by now; with a smaller count the overflow case would go
    // untested.
    EXPECT_EQ(enc.number_cells(), 20002);
    enc.end();
  }
  GP<JB2Image> image = decode_jb2(out.data);
  ASSERT_EQ(image->get_placement_count(), static_cast<int>(placed.size()));
  // Assertions stop at the first wrong shape. The coding is adaptive, so once coder and decoder
  // fall out of step, what follows is wrong as well and would only flood the output.
  for (size_t i = 0; i < placed.size(); ++i) {
    const JB2Placement& p = image->get_placement(static_cast<int>(i));
    ASSERT_EQ(p.left, placed[i].left) << i;
    ASSERT_EQ(p.bottom, placed[i].bottom) << i;
    ASSERT_EQ(rows_of(*image->get_shape(p.shape).bits), rows_of(*placed[i].bits)) << i;
  }
}

TEST(JB2RecordEncoder, RefusesMisuse) {
  GP<GBitmap> a = bitmap_of({"X"});
  // Runs one misuse on a fresh encoder and returns the exception text. An action that is accepted
  // gives "no error", so the comparison fails and shows what happened.
  auto message = [&](auto&& action) {
    BufferStream out;
    JB2RecordEncoder enc(out);
    try {
      action(enc);
    } catch (const GException& e) {
      return std::string(e.get_message());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&](JB2RecordEncoder& e) { e.new_shape(JB2RecordEncoder::NEW_SHAPE, *a); }),
            "(JB2RecordEncoder) Start record missing");
  // The library is still empty, so number 0 is already out of range. The message comes from the
  // array's own bounds check, not from the record encoder.
  EXPECT_EQ(message([&](JB2RecordEncoder& e) {
              e.start(10, 10, false);
              e.copied_shape(0, 1, 1);
            }),
            "Illegal GArray subscript");
  // Columns run from 0 to 9, so left 10 puts even this one-pixel bitmap outside. Copies and
  // refinements may cross the edges, as the tests around this one do, but non-shape data may not.
  EXPECT_EQ(message([&](JB2RecordEncoder& e) {
              e.start(10, 10, false);
              e.non_shape(*a, 10, 0);
            }),
            "(JB2RecordEncoder) Non-shape data outside the page");
  EXPECT_EQ(message([&](JB2RecordEncoder& e) {
              e.start(10, 10, false);
              e.end();
              e.comment("late");
            }),
            "(JB2RecordEncoder) Record after the end of the stream");
}

// An existing image (a decoded page with copies, refinements, library-only
// shapes, non-shape data and shapes beyond the page edges) coded again
// renders exactly as before.
TEST(JB2ImageEncoder, RecodedImagesRenderTheSame) {
  // A page built from records of every kind, including positions off the
  // page and a library-only shape refined later.
  GP<GBitmap> a = bitmap_of({".XX.", "X..X", "XXXX", "X..X"});
  GP<GBitmap> b = bitmap_of({"..X..", ".X.X.", "XXXXX", "....."});
  GP<GBitmap> c = bitmap_of({".XX..", "X..X.", "XXXX.", "X..XX", "....X"});
  BufferStream first;
  {
    JB2RecordEncoder enc(first);
    enc.start(40, 30, true);
    enc.comment("again");
    enc.new_shape(JB2RecordEncoder::NEW_SHAPE, *a, 0, 26);
    enc.new_shape(JB2RecordEncoder::NEW_SHAPE_LIBRARY_ONLY, *b);
    // Columns -2 to 2, so the two leftmost columns of b are cut off by the page.
    enc.copied_shape(1, -2, 10);
    enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE, 0, *c, 20, 20);
    // Library shape 3 is never placed itself; it exists only as the reference for the next record,
    // so the second coding must keep it or replace that refinement by something that renders the
    // same.
    enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE_LIBRARY_ONLY, 2, *a);
    enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE_IMAGE_ONLY, 3, *b, 38, 28);
    // The four rows of a cover page rows -3 to 0, so only its top row shows, as two black pixels
    // in columns 31 and 32.
    enc.copied_shape(0, 30, -3);
    enc.non_shape(*c, 35, 25);
    enc.copied_shape(2, 1, 1);
    enc.end();
  }
  GP<JB2Image> image = decode_jb2(first.data);
  BufferStream second;
  JB2ImageEncoder::encode(*image, second);
  GP<JB2Image> again = decode_jb2(second.data);
  EXPECT_STREQ(again->comment, "again");
  // Both images are rendered by the same call at full size, so shapes beyond the edges are clipped
  // alike and any difference comes from the coding.
  GP<GBitmap> want = image->get_bitmap(1), got = again->get_bitmap(1);
  ASSERT_EQ(got->rows(), want->rows());
  ASSERT_EQ(got->columns(), want->columns());
  for (int r = 0; r < want->rows(); ++r)
    for (int col = 0; col < want->columns(); ++col)
      ASSERT_EQ((*got)[r][col], (*want)[r][col]) << r << "," << col;
  // Equal pixels alone would allow shapes to be merged or dropped off the page; the count also
  // requires all seven placements to survive.
  EXPECT_EQ(again->get_placement_count(), image->get_placement_count());

  // An image whose size was never set must be refused.
  GP<JB2Image> unsized = new JB2Image;
  BufferStream third;
  EXPECT_THROW(JB2ImageEncoder::encode(*unsized, third), GException);
}

// The encoder compares refinement estimates against a bound and lets them
// stop early: below the bound the answer must be the full estimate, and a
// stopped one must never look cheaper than the bound.
TEST(JB2RecordEncoder, BoundedRefinementEstimateNeverLooksCheaper) {
  GP<GBitmap> reference = bitmap_of({"..XXXX..", ".XX..XX.", "XX....XX", "XXXXXXXX", "XX....XX",
                                     "XX....XX", "XX....XX", "XX....XX"});
  // Three levels of cost against the reference: an identical shape, a different letter of the same
  // 8 x 8 size, and a 9 x 9 checkerboard, which also differs in size.
  std::vector<GP<GBitmap>> shapes = {
      bitmap_of({"..XXXX..", ".XX..XX.", "XX....XX", "XXXXXXXX", "XX....XX", "XX....XX", "XX....XX",
                 "XX....XX"}),
      bitmap_of({"XXXXXX..", "XX...XX.", "XX....XX", "XXXXXXX.", "XX....XX", "XX....XX", "XX...XX.",
                 "XXXXXX.."}),
      bitmap_of({"X.X.X.X.X", ".X.X.X.X.", "X.X.X.X.X", ".X.X.X.X.", "X.X.X.X.X", ".X.X.X.X.",
                 "X.X.X.X.X", ".X.X.X.X.", "X.X.X.X.X"})};
  BufferStream out;
  JB2RecordEncoder enc(out);
  enc.start(64, 64, true);
  ASSERT_EQ(enc.new_shape(JB2RecordEncoder::NEW_SHAPE_LIBRARY_ONLY, *reference), 0);
  for (size_t s = 0; s < shapes.size(); ++s) {
    // With no bound given, this is the complete estimate the bounded calls are measured against.
    // All calls share one encoder, so they can agree only if estimating leaves its coding state
    // unchanged.
    const double full = enc.refinement_cost(0, *shapes[s]);
    // The bounds lie well below, just below, exactly at and above the full cost. At exactly the
    // full cost the result is not below the bound, so the second branch applies.
    for (double bound : {0.0, full / 4, full / 2, full - 1e-9, full, full + 1, 1e9}) {
      const double bounded = enc.refinement_cost(0, *shapes[s], bound);
      // With a full cost of 100 and a bound of 50, a stopped estimate may return 60, which is
      // accepted because 100 is at least 50. With a bound of 101 the call must return 100: a lower
      // value fails the first check, and 101 or more fails the second, since 100 is below the
      // bound.
      if (bounded < bound)
        EXPECT_DOUBLE_EQ(bounded, full) << "shape " << s << " bound " << bound;
      else
        EXPECT_GE(full, bound) << "shape " << s << " bound " << bound;
    }
  }
}
