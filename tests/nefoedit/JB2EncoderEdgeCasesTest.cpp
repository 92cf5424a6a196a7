// The page encoder on hostile small pages, and the guard against visible
// substitutions.
#include "JB2EncoderTestUtil.h"

#include "core/GException.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace jb2test;

namespace {

// Calls the predicate once for each pixel and stores 0 or 1, so a predicate may return a bool or a
// remainder. Row 0 is the bottom of the page here, unlike bitmap_of, which takes its first row as
// the top.
GP<GBitmap> page_of(int rows, int columns, const std::function<int(int, int)>& ink) {
  GP<GBitmap> bm = new GBitmap(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) (*bm)[r][c] = static_cast<unsigned char>(ink(r, c) ? 1 : 0);
  return bm;
}

} // namespace

// Lossless coding gives back every page exactly; the lossy modes change no
// pixel away from an edge.
TEST(JB2EncoderEdgeCases, HostileSmallPagesRoundTrip) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // The noise is drawn beforehand, row by row at 300 values a row, so that the predicate below
  // depends on position alone. The last pixel, row 199 and column 299, reads index 199 * 300 + 299
  // = 59999.
  std::vector<unsigned char> noise(300 * 200);
  for (auto& v : noise) v = static_cast<unsigned char>(rng() & 1);
  struct Case {
    const char* name;
    GP<GBitmap> page;
  };
  const Case cases[] = {
      {"one white pixel", page_of(1, 1, [](int, int) { return 0; })},
      {"one black pixel", page_of(1, 1, [](int, int) { return 1; })},
      {"white page", page_of(40, 70, [](int, int) { return 0; })},
      {"page-filling blob", page_of(500, 700, [](int, int) { return 1; })},
      {"frame and corners on every edge", page_of(60, 90,
                                                  [](int r, int c) {
                                                    // Rows 0 and 59 and columns 0 and 89 form the frame.
                                                    // The 3 x 3 square covers rows and columns 4 to 6,
                                                    // leaving three white pixels between it and the
                                                    // frame, so the two stay separate shapes.
                                                    return r == 0 || c == 0 || r == 59 || c == 89 ||
                                                           (r > 3 && r < 7 && c > 3 && c < 7);
                                                  })},
      {"pixels in the four corners only",
       page_of(33, 17, [](int r, int c) { return (r == 0 || r == 32) && (c == 0 || c == 16); })},
      {"checkerboard (one 8-connected shape)",
       page_of(64, 64, [](int r, int c) { return (r + c) % 2; })},
      {"random noise",
       page_of(200, 300, [&](int r, int c) { return noise[static_cast<size_t>(r) * 300 + c]; })},
      {"row wider than a run-length run", page_of(3, 20000, [](int r, int) { return r == 1; })},
      {"tall column", page_of(17000, 2, [](int, int c) { return c == 0; })},
      {"many copies of one glyph", page_of(120, 400,
                                           [](int r, int c) {
                                             // Each 10 x 12 cell holds an H: stems in columns 2
                                             // and 6 over rows 2 to 9, joined by a bar in row 5.
                                             // The page is 40 cells wide and 10 high, giving 400
                                             // identical glyphs with white between them.
                                             int x = c % 10, y = r % 12;
                                             return (x == 2 || x == 6) && y > 1 && y < 10
                                                        ? 1
                                                        : (y == 5 && x > 2 && x < 6);
                                           })},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    JB2Encoder::Statistics st;
    std::vector<unsigned char> bytes = encode(*tc.page, JB2Encoder::LOSSLESS, &st);
    // differences() returns -1 when the sizes differ, so a result of 0 proves the page size as
    // well as the pixels.
    EXPECT_EQ(differences(*tc.page, *decode(bytes)), 0);
    EXPECT_EQ(JB2Encoder::count_shapes(*tc.page), st.components);
    for (JB2Encoder::Mode mode : {JB2Encoder::LOSSY, JB2Encoder::AGGRESSIVE}) {
      GP<GBitmap> back = decode(encode(*tc.page, mode));
      // The neighbourhood is clipped at the page border. On a one-pixel page it is that pixel
      // alone, so even a single change there would count.
      EXPECT_EQ(changes_off_edges(*tc.page, *back), 0);
    }
  }
}

TEST(JB2EncoderEdgeCases, EmptyPageAndBadInput) {
  GP<GBitmap> empty = new GBitmap(0, 0);
  for (JB2Encoder::Mode mode : {JB2Encoder::LOSSY, JB2Encoder::AGGRESSIVE}) {
    BufferStream lossy;
    JB2Encoder::encode(*empty, lossy, mode);
    EXPECT_FALSE(lossy.data.empty());
  }
  BufferStream out;
  JB2Encoder::encode(*empty, out, JB2Encoder::LOSSLESS, "nothing");
  // Decoded by hand because decode() returns only the rendered bitmap, while the checks below need
  // the image's own width, placements and comment.
  BufferStream in(out.data);
  GP<JB2Image> image = new JB2Image;
  JB2Codec codec(in);
  codec.code(image);
  EXPECT_EQ(image->get_width(), 0);
  EXPECT_EQ(image->get_placement_count(), 0);
  EXPECT_STREQ(image->comment, "nothing");

  GP<GBitmap> gray = new GBitmap(4, 4);
  // The number of grays alone must cause the refusal, as the test writes no pixel.
  gray->set_grays(5);
  BufferStream out2;
  // Caught by hand rather than with EXPECT_THROW so that the message can be compared; FAIL covers
  // an encode that returns normally.
  try {
    JB2Encoder::encode(*gray, out2, JB2Encoder::LOSSY);
    FAIL() << "a gray page was accepted";
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "(JB2Encoder) The page is not a bilevel bitmap");
  }
}

// A glyph repeated with edge noise is substituted in lossy modes; a glyph
// that differs by a stroke, a dot-sized blob or a filled hole never is, even
// in aggressive mode.
TEST(JB2EncoderEdgeCases, SubstitutesOnlyEdgeNoise) {
  const std::vector<std::string> o = {
      "...XXXXXX...", "..XXXXXXXX..", ".XXX....XXX.", ".XX......XX.", "XXX......XXX",
      "XX........XX", "XX........XX", "XX........XX", "XXX......XXX", ".XX......XX.",
      ".XXX....XXX.", "..XXXXXXXX..", "...XXXXXX..."};
  std::vector<std::string> noisy = o; // two edge pixels moved
  // One pixel leaves the outer rim and one joins the inner rim, so the amount of ink stays the
  // same and both changes touch the ring.
  noisy[0][3] = '.';
  noisy[3][3] = 'X';
  std::vector<std::string> barred = o; // a stroke across: 'o' against a theta
  for (int c = 2; c < 10; ++c) barred[6][c] = 'X';
  std::vector<std::string> blob = o; // a 2 x 2 blob inside
  // White surrounds the blob on all sides: drawn row 6 now has ink in columns 0, 1, 5, 6, 10 and
  // 11.
  blob[6][5] = blob[6][6] = blob[7][5] = blob[7][6] = 'X';
  std::vector<std::string> filled = o; // the hole closed
  // The inner test limits the fill to rows 3 to 9, which become solid from column 0 to column 11;
  // rows 2 and 10 keep their drawn pixels.
  for (int r = 2; r < 11; ++r)
    for (auto& ch : filled[static_cast<size_t>(r)]) ch = ch == '.' && r > 2 && r < 10 ? 'X' : ch;

  // The glyphs are 12 wide and 13 high, so they cover columns 5 to 16 and 30 to 41 in rows 10 to
  // 22 and never touch. The perfect 'o' is always the left one.
  auto page_with = [&](const std::vector<std::string>& second) {
    GP<GBitmap> page = new GBitmap(30, 60);
    GP<GBitmap> a = bitmap_of(o), b = bitmap_of(second);
    page->blit(a, 5, 10);
    page->blit(b, 30, 10);
    return page;
  };
  struct Case {
    const char* name;
    std::vector<std::string> second;
    bool substituted;
  };
  const Case cases[] = {{"edge noise", noisy, true},
                        {"stroke", barred, false},
                        {"blob", blob, false},
                        {"filled hole", filled, false}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    GP<GBitmap> page = page_with(tc.second);
    for (JB2Encoder::Mode mode : {JB2Encoder::LOSSY, JB2Encoder::AGGRESSIVE}) {
      JB2Encoder::Statistics st;
      GP<GBitmap> back = decode(encode(*page, mode, &st));
      EXPECT_EQ(st.substituted, tc.substituted ? 1 : 0);
      // The feature (centre of the second glyph) survives; only edge pixels
      // may change.
      EXPECT_EQ((*back)[16][35] != 0, (*page)[16][35] != 0);
      // Page row 16 is row 6 of a glyph placed at row 10, the middle of its 13 rows, and columns
      // 35 and 36 are its columns 5 and 6. They hold ink for the stroke, the blob and the filled
      // hole, and white for edge noise.
      EXPECT_EQ((*back)[16][36] != 0, (*page)[16][36] != 0);
      EXPECT_EQ(changes_off_edges(*page, *back), 0);
    }
  }
}
