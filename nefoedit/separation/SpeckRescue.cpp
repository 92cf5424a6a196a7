#include "separation/SpeckRescue.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The letters' reach (each box grown by its height), bucketed in square
// cells so that each speck looks at the few letters around it only.
class LetterGrid {
public:
  explicit LetterGrid(int cell) : cell_(std::max(1, cell)) {}

  void add(const InkComponent& letter, int index) {
    const int reach = letter.height();
    for (int cy = cell_of(letter.y0 - reach); cy <= cell_of(letter.y1 + reach); ++cy)
      for (int cx = cell_of(letter.x0 - reach); cx <= cell_of(letter.x1 + reach); ++cx)
        cells_[key(cx, cy)].push_back(index);
  }

  // Whether a letter's reach holds the point.
  bool reaches(const std::vector<InkComponent>& marks, int x, int y, bool light) const {
    const auto found = cells_.find(key(cell_of(x), cell_of(y)));
    if (found == cells_.end()) return false;
    for (int index : found->second) {
      const InkComponent& l = marks[index];
      const int reach = l.height();
      if (l.light == light && x >= l.x0 - reach && x <= l.x1 + reach && y >= l.y0 - reach &&
          y <= l.y1 + reach)
        return true;
    }
    return false;
  }

private:
  int cell_of(int v) const { return v >= 0 ? v / cell_ : -1 - (-1 - v) / cell_; }
  static long long key(int cx, int cy) {
    return (static_cast<long long>(cy) << 32) ^ static_cast<unsigned>(cx);
  }

  int cell_;
  std::unordered_map<long long, std::vector<int>> cells_;
};

} // namespace

bool letter_sized(const InkComponent& mark, int dpi) {
  return mark.height() >= dpi / 50 && mark.height() <= dpi / 3;
}

int rescue_specks(const std::vector<InkComponent>& marks, const std::vector<char>& specks,
                  std::vector<char>& keep, int dpi) {
  if (std::find(specks.begin(), specks.end(), 1) == specks.end()) return 0;
  // A cell of about a letter's height: each letter then lies in a few.
  LetterGrid letters(dpi / 8);
  for (size_t m = 0; m < marks.size(); ++m)
    if (keep[m] && letter_sized(marks[m], dpi)) letters.add(marks[m], static_cast<int>(m));
  int rescued = 0;
  for (size_t m = 0; m < marks.size(); ++m) {
    if (!specks[m] || keep[m]) continue;
    const InkComponent& s = marks[m];
    if (!letters.reaches(marks, (s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2, s.light)) continue;
    keep[m] = 1;
    rescued += 1;
  }
  return rescued;
}
