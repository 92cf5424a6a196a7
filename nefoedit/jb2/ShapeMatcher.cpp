#include "jb2/ShapeMatcher.h"

#include "jb2/PixelWords.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Pixel of the reference at (r, c), zero outside.
inline int at(const GBitmap& b, int r, int c) {
  if (r < 0 || r >= b.rows() || c < 0 || c >= b.columns()) return 0;
  return b[r][c] ? 1 : 0;
}

// Ink pixels among n bytes.
inline int ink_in(const unsigned char* p, int n) {
  int count = 0, i = 0;
  for (; i + 8 <= n; i += 8)
    count += PixelWords::count_ink_bytes(PixelWords::ink_bytes(PixelWords::load(p + i)));
  for (; i < n; ++i) count += p[i] != 0;
  return count;
}

// Pixels that differ between two rows of n bytes (ink or not).
int differing_in(const unsigned char* p, const unsigned char* q, int n) {
  int count = 0, i = 0;
  for (; i + 8 <= n; i += 8)
    count += PixelWords::count_ink_bytes(PixelWords::ink_bytes(PixelWords::load(p + i)) ^
                                         PixelWords::ink_bytes(PixelWords::load(q + i)));
  for (; i < n; ++i) count += (p[i] != 0) != (q[i] != 0);
  return count;
}

// The count of diff_map below without the map, a row at a time: the
// columns both bitmaps cover, then the ink of either outside them. Returns
// give_up + 1 as soon as a row takes the count past give_up.
int count_differences(const GBitmap& ref, const GBitmap& cand, int dx, int dy, int give_up) {
  const int cw = cand.columns(), rw = ref.columns();
  // Candidate columns 0..cw-1 whose reference column c + dx exists.
  const int both_from = std::max(0, -dx), both_to = std::min(cw, rw - dx); // [from, to)
  int count = 0;
  // Rows by address: one lookup of each bitmap's first row.
  const unsigned char* cand_rows = cand[0];
  const unsigned char* ref_rows = ref[0];
  const size_t cand_stride = static_cast<size_t>(cand.rowsize());
  const size_t ref_stride = static_cast<size_t>(ref.rowsize());
  for (int r = 0; r < cand.rows(); ++r) {
    const int rr = r + dy;
    const unsigned char* cand_row = cand_rows + r * cand_stride;
    if (rr < 0 || rr >= ref.rows()) {
      count += ink_in(cand_row, cw);
    } else {
      const unsigned char* ref_row = ref_rows + rr * ref_stride;
      if (both_from < both_to) {
        count += differing_in(ref_row + both_from + dx, cand_row + both_from, both_to - both_from);
        count += ink_in(cand_row, both_from) + ink_in(cand_row + both_to, cw - both_to);
        // Reference columns left and right of the covered ones, within the
        // candidate's grown box (one column either side).
        const int ref_left = std::max(0, dx - 1), ref_right = std::min(rw, cw + dx + 1);
        count += ink_in(ref_row + ref_left, both_from + dx - ref_left);
        count += ink_in(ref_row + both_to + dx, ref_right - (both_to + dx));
      } else {
        count += ink_in(cand_row, cw);
        const int ref_left = std::max(0, dx - 1), ref_right = std::min(rw, cw + dx + 1);
        if (ref_left < ref_right) count += ink_in(ref_row + ref_left, ref_right - ref_left);
      }
    }
    if (count > give_up) return give_up + 1;
  }
  // The reference rows just below and above the candidate (its grown box).
  for (int rr : {dy - 1, cand.rows() + dy}) {
    if (rr < 0 || rr >= ref.rows()) continue;
    const int ref_left = std::max(0, dx - 1), ref_right = std::min(rw, cw + dx + 1);
    if (ref_left < ref_right) count += ink_in(ref[rr] + ref_left, ref_right - ref_left);
    if (count > give_up) return give_up + 1;
  }
  return count;
}

// Difference map: +1 where only the reference is black, -1 where only the
// candidate is, over the candidate's bitmap grown by one pixel. Rows are
// read through their pointers; pixels outside either bitmap read as white.
int diff_map(const GBitmap& ref, const GBitmap& cand, int dx, int dy, int give_up,
             std::vector<signed char>* map) {
  const int w = cand.columns() + 2, h = cand.rows() + 2;
  if (!map) return count_differences(ref, cand, dx, dy, give_up);
  map->assign(static_cast<size_t>(w) * h, 0);
  int count = 0;
  for (int r = -1; r <= cand.rows(); ++r) {
    const int rr = r + dy;
    const unsigned char* ref_row = rr >= 0 && rr < ref.rows() ? ref[rr] : nullptr;
    const unsigned char* cand_row = r >= 0 && r < cand.rows() ? cand[r] : nullptr;
    if (!ref_row && !cand_row) continue;
    // Columns c of the grown candidate whose reference column c + dx exists.
    const int ref_from = std::max(-1, -dx),
              ref_to = std::min(cand.columns(), ref.columns() - 1 - dx);
    for (int c = -1; c <= cand.columns(); ++c) {
      const int a = ref_row && c >= ref_from && c <= ref_to ? (ref_row[c + dx] != 0) : 0;
      const int b = cand_row && c >= 0 && c < cand.columns() ? (cand_row[c] != 0) : 0;
      if (a == b) continue;
      if (++count > give_up) return count;
      (*map)[static_cast<size_t>(r + 1) * w + (c + 1)] = static_cast<signed char>(a - b);
    }
  }
  return count;
}

// Counts 2 x 2 blocks whose four differences have the same sign.
int count_blobs(const std::vector<signed char>& map, int w, int h) {
  int blobs = 0;
  for (int r = 0; r + 1 < h; ++r) {
    const signed char* p = map.data() + static_cast<size_t>(r) * w;
    const signed char* q = p + w;
    for (int c = 0; c + 1 < w; ++c) {
      int s = p[c];
      if (s != 0 && p[c + 1] == s && q[c] == s && q[c + 1] == s) ++blobs;
    }
  }
  return blobs;
}

// Counts differing pixels that are not on an edge of both shapes: a pixel
// whose 3 x 3 neighbourhood holds one colour only, in either shape, belongs
// to a stroke, a dot or a hole that the other shape lacks.
int count_far(const GBitmap& ref, const GBitmap& cand, int dx, int dy,
              const std::vector<signed char>& map) {
  const int w = cand.columns() + 2;
  int far = 0;
  for (int r = -1; r <= cand.rows(); ++r) {
    for (int c = -1; c <= cand.columns(); ++c) {
      if (!map[static_cast<size_t>(r + 1) * w + (c + 1)]) continue;
      int ref_ink = 0, cand_ink = 0;
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
          ref_ink += at(ref, r + y + dy, c + x + dx);
          cand_ink += at(cand, r + y, c + x);
        }
      if (ref_ink == 0 || ref_ink == 9 || cand_ink == 0 || cand_ink == 9) ++far;
    }
  }
  return far;
}

} // namespace

ShapeComparison ShapeMatcher::compare(const GBitmap& reference, const GBitmap& candidate,
                                      bool search, int give_up) {
  ShapeComparison best;
  best.dx = centre_shift(candidate.columns(), reference.columns());
  best.dy = centre_shift(candidate.rows(), reference.rows());
  best.mismatches = diff_map(reference, candidate, best.dx, best.dy, give_up, nullptr);
  if (search) {
    const int cx = best.dx, cy = best.dy;
    for (int sy = -1; sy <= 1; ++sy) {
      for (int sx = -1; sx <= 1; ++sx) {
        if (!sx && !sy) continue;
        int limit = std::min(give_up, best.mismatches - 1);
        if (limit < 0) break;
        int n = diff_map(reference, candidate, cx + sx, cy + sy, limit, nullptr);
        if (n < best.mismatches) {
          best.mismatches = n;
          best.dx = cx + sx;
          best.dy = cy + sy;
        }
      }
    }
  }
  return best;
}

bool ShapeMatcher::substitutable(const GBitmap& reference, const GBitmap& candidate,
                                 const ShapeComparison& cmp, const MatchLimits& limits) {
  const int dw = std::abs(reference.columns() - candidate.columns());
  const int dh = std::abs(reference.rows() - candidate.rows());
  // In small print a pixel or two makes another letter: below SMALL_SHAPE
  // pixels (the smaller side) shapes may differ by one row or column and by
  // a quarter of that side in pixels at most.
  const int side = std::min(candidate.columns(), candidate.rows());
  const bool small = side < SMALL_SHAPE;
  const int max_size_difference =
      small ? std::min(1, limits.max_size_difference) : limits.max_size_difference;
  if (dw > max_size_difference || dh > max_size_difference) return false;
  const int perimeter = 2 * (candidate.columns() + candidate.rows());
  int allowed = static_cast<int>(limits.edge_error * perimeter);
  if (small) allowed = std::min(allowed, side / 4);
  if (cmp.mismatches > allowed) return false;
  if (cmp.mismatches == 0) return true;
  std::vector<signed char> map;
  diff_map(reference, candidate, cmp.dx, cmp.dy, cmp.mismatches + 1, &map);
  if (count_blobs(map, candidate.columns() + 2, candidate.rows() + 2) > limits.max_blobs)
    return false;
  return count_far(reference, candidate, cmp.dx, cmp.dy, map) <= limits.max_far;
}
