#include "jb2/EdgeConforming.h"

#include <algorithm>
#include <vector>

namespace {

// Pixel (r, c) of a bitmap, white outside.
inline int at(const GBitmap& b, int r, int c) {
  if (r < 0 || r >= b.rows() || c < 0 || c >= b.columns()) return 0;
  return b[r][c] ? 1 : 0;
}

// Whether the 3 x 3 neighbourhood of (r, c) holds both colours.
bool on_edge(const GBitmap& b, int r, int c) {
  int ink = 0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) ink += at(b, r + y, c + x);
  return ink != 0 && ink != 9;
}

// Number of arcs of black pixels in the ring of the eight neighbours.
int black_arcs(const GBitmap& b, int r, int c) {
  static constexpr int RING[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                     {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  int arcs = 0;
  for (int i = 0; i < 8; ++i) {
    const int j = (i + 7) & 7;
    if (at(b, r + RING[i][0], c + RING[i][1]) && !at(b, r + RING[j][0], c + RING[j][1])) ++arcs;
  }
  return arcs;
}

// Whether flipping (r, c) keeps the shape's topology (see the header).
bool simple(const GBitmap& b, int r, int c) {
  const bool white_direct =
      !at(b, r + 1, c) || !at(b, r - 1, c) || !at(b, r, c + 1) || !at(b, r, c - 1);
  return white_direct && black_arcs(b, r, c) == 1;
}

} // namespace

GP<GBitmap> conform_edges(const GBitmap& reference, const GBitmap& candidate, int dx, int dy,
                          int longest_run, int& changed) {
  const int rows = candidate.rows(), columns = candidate.columns();
  changed = 0;
  GP<GBitmap> out = new GBitmap(rows, columns);
  // Sign of each difference: +1 where only the reference is black, -1 where
  // only the candidate is; with a margin of one pixel for the blocks.
  const int w = columns + 2;
  std::vector<signed char> diff(static_cast<size_t>(w) * (rows + 2), 0);
  auto d = [&](int r, int c) -> signed char& {
    return diff[static_cast<size_t>(r + 1) * w + (c + 1)];
  };
  // Candidate columns whose reference column c + dx exists: [from, to).
  const int from = std::clamp(-dx, 0, columns),
            to = std::clamp(reference.columns() - dx, from, columns);
  bool any = false;
  for (int r = 0; r < rows; ++r) {
    const unsigned char* cand_row = candidate[r];
    unsigned char* out_row = (*out)[r];
    signed char* diff_row = &d(r, 0);
    const int rr = r + dy;
    const unsigned char* ref_row = rr >= 0 && rr < reference.rows() ? reference[rr] : nullptr;
    for (int c = 0; c < columns; ++c) {
      const int b = cand_row[c] ? 1 : 0;
      const int a = ref_row && c >= from && c < to && ref_row[c + dx] ? 1 : 0;
      out_row[c] = static_cast<unsigned char>(b);
      diff_row[c] = static_cast<signed char>(a - b);
      any |= a != b;
    }
  }
  if (!any) return out;
  std::vector<char> thick(diff.size(), 0);
  for (int r = -1; r < rows; ++r)
    for (int c = -1; c < columns; ++c) {
      const signed char s = d(r, c);
      if (s == 0 || d(r, c + 1) != s || d(r + 1, c) != s || d(r + 1, c + 1) != s) continue;
      for (int y = 0; y <= 1; ++y)
        for (int x = 0; x <= 1; ++x) thick[static_cast<size_t>(r + y + 1) * w + (c + x + 1)] = 1;
    }
  // Runs of same-sign differences along a row or a column longer than
  // `longest_run`: an edge moved as a whole, not noise.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const signed char s = d(r, c);
      if (!s) continue;
      int h = 1, v = 1;
      for (int x = c - 1; x >= 0 && d(r, x) == s; --x) ++h;
      for (int x = c + 1; x < columns && d(r, x) == s; ++x) ++h;
      for (int y = r - 1; y >= 0 && d(y, c) == s; --y) ++v;
      for (int y = r + 1; y < rows && d(y, c) == s; ++y) ++v;
      if (h > longest_run || v > longest_run) thick[static_cast<size_t>(r + 1) * w + (c + 1)] = 1;
    }
  std::vector<int> noise; // positions r * columns + c
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (d(r, c) && !thick[static_cast<size_t>(r + 1) * w + (c + 1)] && on_edge(candidate, r, c) &&
          on_edge(reference, r + dy, c + dx))
        noise.push_back(r * columns + c);
  // A flip can make its neighbour's flip simple: a few passes.
  for (int pass = 0; pass < 3; ++pass) {
    int flipped = 0;
    for (int& p : noise) {
      if (p < 0) continue;
      const int r = p / columns, c = p % columns;
      if (!simple(*out, r, c)) continue;
      (*out)[r][c] ^= 1;
      p = -1;
      ++flipped;
    }
    changed += flipped;
    if (!flipped) break;
  }
  return out;
}
