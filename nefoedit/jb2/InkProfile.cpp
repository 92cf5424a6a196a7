#include "jb2/InkProfile.h"

#include <algorithm>
#include <cstdlib>

InkProfile::InkProfile(const GBitmap& bits)
    : rows(static_cast<size_t>(bits.rows())), columns(static_cast<size_t>(bits.columns())) {
  for (int r = 0; r < bits.rows(); ++r) {
    const unsigned char* row = bits[r];
    int ink = 0;
    for (int c = 0; c < bits.columns(); ++c) {
      const int black = row[c] != 0;
      ink += black;
      columns[static_cast<size_t>(c)] += black;
    }
    rows[static_cast<size_t>(r)] = ink;
  }
}

namespace {

// The bound along one direction: `lines` of the candidate (its rows, or its
// columns) over the reference's lines shifted by `shift`. Each line differs
// by at least the difference of the two counts when the reference's line
// lies wholly inside the compared span (the other direction `fits`), else
// by the candidate's ink in excess of the reference line's. When it fits,
// the reference lines just outside the candidate, which the grown span
// still covers, count whole.
int bound_along(const std::vector<int>& reference, const std::vector<int>& candidate, int shift,
                bool fits, int enough) {
  const int n = static_cast<int>(candidate.size()), m = static_cast<int>(reference.size());
  const int* cand = candidate.data();
  const int* ref = reference.data();
  // Candidate lines i whose reference line i + shift exists: [from, to).
  const int from = std::clamp(-shift, 0, n), to = std::clamp(m - shift, from, n);
  int sum = 0;
  for (int i = 0; i < from; ++i) sum += cand[i];
  for (int i = to; i < n; ++i) sum += cand[i];
  for (int i = from; i < to && sum < enough; ++i) {
    const int diff = cand[i] - ref[i + shift];
    sum += fits ? std::abs(diff) : std::max(0, diff);
  }
  if (fits) {
    if (shift - 1 >= 0 && shift - 1 < m) sum += ref[shift - 1];
    if (n + shift >= 0 && n + shift < m) sum += ref[n + shift];
  }
  return sum;
}

} // namespace

int fewest_differences(const InkProfile& reference, const InkProfile& candidate, int dx, int dy,
                       int enough) {
  const int cw = static_cast<int>(candidate.columns.size());
  const int ch = static_cast<int>(candidate.rows.size());
  const int rw = static_cast<int>(reference.columns.size());
  const int rh = static_cast<int>(reference.rows.size());
  // The compared span covers candidate columns -1..cw (reference columns
  // dx - 1..cw + dx) and the same for rows.
  const bool columns_fit = dx - 1 <= 0 && rw - 1 <= cw + dx;
  const bool rows_fit = dy - 1 <= 0 && rh - 1 <= ch + dy;
  const int along_rows = bound_along(reference.rows, candidate.rows, dy, columns_fit, enough);
  if (along_rows >= enough) return along_rows;
  return std::max(along_rows,
                  bound_along(reference.columns, candidate.columns, dx, rows_fit, enough));
}
