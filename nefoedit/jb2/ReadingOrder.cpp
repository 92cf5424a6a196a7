#include "jb2/ReadingOrder.h"

#include <algorithm>

std::vector<int> reading_order(const std::vector<Component>& comps, const std::vector<int>& which) {
  if (which.empty()) return {};
  // Typical height, to keep tall shapes (rules, brackets, figures) from
  // joining lines together.
  std::vector<int> heights;
  for (int i : which) heights.push_back(comps[static_cast<size_t>(i)].height);
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const int typical = std::max(1, heights[heights.size() / 2]);
  const int tall = 3 * typical + 4;

  // Lines: runs of page rows covered by ordinary shapes, found from the top.
  int top = 0, bottom = 1 << 30;
  for (int i : which) {
    top = std::max(top, comps[static_cast<size_t>(i)].top());
    bottom = std::min(bottom, comps[static_cast<size_t>(i)].bottom);
  }
  const int span = top - bottom + 1;
  std::vector<int> cover(static_cast<size_t>(span) + 1, 0);
  for (int i : which) {
    const Component& c = comps[static_cast<size_t>(i)];
    if (c.height > tall) continue;
    cover[static_cast<size_t>(c.bottom - bottom)] += 1;
    cover[static_cast<size_t>(c.top() - bottom + 1)] -= 1;
  }
  // line_of[y - bottom]: number of the line holding page row y, counted
  // from the top; rows in gaps take the line above them.
  std::vector<int> line_of(static_cast<size_t>(span), 0);
  {
    std::vector<int> covered(static_cast<size_t>(span));
    int sum = 0;
    for (int y = 0; y < span; ++y)
      covered[static_cast<size_t>(y)] = (sum += cover[static_cast<size_t>(y)]) > 0;
    int line = 0;
    bool in_line = false;
    for (int y = span - 1; y >= 0; --y) {
      if (covered[static_cast<size_t>(y)] && !in_line) ++line;
      in_line = covered[static_cast<size_t>(y)];
      line_of[static_cast<size_t>(y)] = line;
    }
  }
  struct Key {
    int line, left, top, index;
  };
  std::vector<Key> keys;
  keys.reserve(which.size());
  for (int i : which) {
    const Component& c = comps[static_cast<size_t>(i)];
    int centre = c.bottom + (c.height - 1) / 2;
    keys.push_back({line_of[static_cast<size_t>(centre - bottom)], c.left, c.top(), i});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.line != b.line) return a.line < b.line;
    if (a.left != b.left) return a.left < b.left;
    return a.top > b.top;
  });
  std::vector<int> out;
  out.reserve(keys.size());
  for (const Key& k : keys) out.push_back(k.index);
  return out;
}
