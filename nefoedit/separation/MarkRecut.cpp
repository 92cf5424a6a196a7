/*
 * Gives each selected dark mark its own luminance cut and clears its lighter pixels from `kind`.
 * `marks` and `labels` are left untouched, so afterwards they still describe the ink before the
 * cut.
 */
#include "separation/MarkRecut.h"

#include <algorithm>

long long recut_marks(const PageRaster& page, const std::vector<InkComponent>& marks,
                      const std::vector<int>& labels, const std::vector<Recut>& which,
                      double fraction, std::vector<uint8_t>& kind) {
  std::vector<int> darkest(marks.size(), 255);
  for (size_t i = 0; i < labels.size(); ++i) {
    const int m = labels[i];
    if (m >= 0 && which[m] != Recut::NO) darkest[m] = std::min<int>(darkest[m], page.lum[i]);
  }
  // Above 255: not cut.
  std::vector<double> cut(marks.size(), 256);
  for (size_t m = 0; m < marks.size(); ++m) {
    const InkComponent& c = marks[m];
    // A mark without a ring has no ground to measure, so it keeps the cut of 256 that no pixel
    // exceeds.
    if (which[m] == Recut::NO || c.light || c.ring == 0) continue;
    const double ground = static_cast<double>(c.ring_l) / c.ring;
    // With darkest 40, ground 140 and fraction 0.5 the cut is 90: a pixel of 90 stays, one of 91
    // goes.
    cut[m] = darkest[m] + fraction * (ground - darkest[m]);
  }
  std::vector<int> above(marks.size(), 0);
  for (size_t i = 0; i < labels.size(); ++i) {
    const int m = labels[i];
    if (m >= 0 && page.lum[i] > cut[m]) above[m] += 1;
  }
  // Exactly half is not enough: with 5 of 10 pixels above, the box mark stays whole; with 6 it is
  // cut.
  for (size_t m = 0; m < marks.size(); ++m)
    if (which[m] == Recut::BOX && 2 * above[m] <= marks[m].pixels) cut[m] = 256;

  long long cleared = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const int m = labels[i];
    if (m >= 0 && page.lum[i] > cut[m]) {
      kind[i] = NO_INK;
      cleared += 1;
    }
  }
  return cleared;
}
