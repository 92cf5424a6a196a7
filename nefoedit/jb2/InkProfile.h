// The ink of a shape counted along each row and each column: a signature
// that bounds how many pixels two shapes differ by, at the cost of their
// heights and widths instead of their areas.
#pragma once

#include "image/GBitmap.h"

#include <climits>
#include <vector>

struct InkProfile {
  std::vector<int> rows;    // black pixels of each row (row 0 at the bottom)
  std::vector<int> columns; // black pixels of each column

  InkProfile() = default;
  explicit InkProfile(const GBitmap& bits);
};

// A number of pixels that the candidate and the reference differ by at
// least, with the candidate's column c over the reference's column c + dx
// and its row r over row r + dy, counted as ShapeMatcher::compare counts
// them (over the candidate's bitmap grown by one pixel). Stops counting
// once the bound reaches `enough` (and returns at least that).
int fewest_differences(const InkProfile& reference, const InkProfile& candidate, int dx, int dy,
                       int enough = INT_MAX);
