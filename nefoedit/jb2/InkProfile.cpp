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
                bool fits) {
  const int n = static_cast<int>(candidate.size()), m = static_cast<int>(reference.size());
  auto ref = [&](int i) { return i >= 0 && i < m ? reference[static_cast<size_t>(i)] : 0; };
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const int diff = candidate[static_cast<size_t>(i)] - ref(i + shift);
    sum += fits ? std::abs(diff) : std::max(0, diff);
  }
  if (fits) sum += ref(shift - 1) + ref(n + shift);
  return sum;
}

} // namespace

int fewest_differences(const InkProfile& reference, const InkProfile& candidate, int dx, int dy) {
  const int cw = static_cast<int>(candidate.columns.size());
  const int ch = static_cast<int>(candidate.rows.size());
  const int rw = static_cast<int>(reference.columns.size());
  const int rh = static_cast<int>(reference.rows.size());
  // The compared span covers candidate columns -1..cw (reference columns
  // dx - 1..cw + dx) and the same for rows.
  const bool columns_fit = dx - 1 <= 0 && rw - 1 <= cw + dx;
  const bool rows_fit = dy - 1 <= 0 && rh - 1 <= ch + dy;
  return std::max(bound_along(reference.rows, candidate.rows, dy, columns_fit),
                  bound_along(reference.columns, candidate.columns, dx, rows_fit));
}
