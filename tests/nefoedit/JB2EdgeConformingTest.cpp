// Lossy refinement: a shape takes its reference's pixels only where the two
// differ by edge noise; strokes, blobs, gaps and holes stay as they are.
#include "JB2EncoderTestUtil.h"

#include "jb2/EdgeConforming.h"

#include <gtest/gtest.h>

using namespace jb2test;

namespace {

const std::vector<std::string> O = {"...XXXXXX...", "..XXXXXXXX..", ".XXX....XXX.", ".XX......XX.",
                                    "XXX......XXX", "XX........XX", "XX........XX", "XX........XX",
                                    "XXX......XXX", ".XX......XX.", ".XXX....XXX.", "..XXXXXXXX..",
                                    "...XXXXXX..."};

// Drawn rows (top first) with the listed pixels (row from the top, column)
// given the colour `ink`.
std::vector<std::string> with(std::vector<std::string> rows,
                              std::initializer_list<std::pair<int, int>> pixels, char ink) {
  for (auto [r, c] : pixels) rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = ink;
  return rows;
}

std::vector<std::string> drawn(const GBitmap& b) {
  std::vector<std::string> rows;
  for (int r = b.rows() - 1; r >= 0; --r) {
    std::string row;
    for (int c = 0; c < b.columns(); ++c) row += b[r][c] ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

} // namespace

TEST(JB2EdgeConforming, TakesOnlyEdgeNoiseFromTheReference) {
  struct Case {
    const char* name;
    std::vector<std::string> candidate;
    std::vector<std::string> expected;
  };
  // Noise: a bump outside, a notch in the stroke, a bump inside the hole.
  const auto noisy = with(with(O, {{0, 2}, {6, 2}}, 'X'), {{12, 5}}, '.');
  // A gap one row high across the left stroke: filling it would join the
  // two ends (a 'c' made an 'o').
  const auto gap = with(O, {{6, 0}, {6, 1}}, '.');
  // Ink two pixels thick inside the hole, and a bar across it.
  const auto blob = with(O, {{5, 2}, {5, 3}, {6, 2}, {6, 3}}, 'X');
  auto bar = O;
  for (int c = 2; c < 10; ++c) bar[6][static_cast<size_t>(c)] = 'X';
  // A notch on the outer edge of the stroke.
  const auto notch = with(O, {{5, 0}}, '.');
  // The bottom edge a pixel higher over two columns (noise) and over three
  // (the shape's own edge, longer than the runs taken as noise).
  const auto short_dent = with(O, {{12, 4}, {12, 5}}, '.');
  const auto long_dent = with(O, {{12, 3}, {12, 4}, {12, 5}}, '.');
  const Case cases[] = {
      {"edge noise", noisy, O},
      {"gap", gap, gap},
      {"blob", blob, blob},
      {"bar", bar, bar},
      {"noise beside a gap", with(gap, {{12, 5}}, '.'), gap},
      {"notch at the border", notch, O},
      {"short dent", short_dent, O},
      {"long dent", long_dent, long_dent},
  };
  GP<GBitmap> reference = bitmap_of(O);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    int changed = -1;
    GP<GBitmap> out = conform_edges(*reference, *bitmap_of(tc.candidate), 0, 0, 2, changed);
    EXPECT_EQ(drawn(*out), tc.expected);
    int expected_changes = 0;
    for (size_t r = 0; r < O.size(); ++r)
      for (size_t c = 0; c < O[r].size(); ++c)
        expected_changes += tc.candidate[r][c] != tc.expected[r][c];
    EXPECT_EQ(changed, expected_changes);
  }
}

// The candidate's column c lies over the reference's column c + dx: a
// shifted copy with noise conforms to the reference's pixels there.
TEST(JB2EdgeConforming, FollowsTheAlignment) {
  std::vector<std::string> wide;
  for (const std::string& row : O) wide.push_back("." + row);
  const auto noisy = with(O, {{0, 2}}, 'X');
  int changed = 0;
  GP<GBitmap> out = conform_edges(*bitmap_of(wide), *bitmap_of(noisy), 1, 0, 2, changed);
  EXPECT_EQ(drawn(*out), O);
  EXPECT_EQ(changed, 1);
}
