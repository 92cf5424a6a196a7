/*
 * Finds the parts of a page crowded with tiny components and merges the components centred there
 * into one bitmap per area. A coarse grid counts tiny shapes by centre, crowded cells are grown
 * and flood-filled into areas, and components then join the area their centre cell belongs to. The
 * caller's list is changed: merged components leave it and come back only as part of the returned
 * regions.
 */
#include "jb2/HalftoneRegions.h"

#include <algorithm>

namespace {

constexpr int CELL = 32;     // grid cell, in pixels
constexpr int TINY = 6;      // a shape no larger than this in both directions is tiny
constexpr int DENSE = 6;     // tiny shapes in one cell that make it a halftone cell
constexpr int MIN_CELLS = 2; // smallest area (in cells) worth merging

bool tiny(const Component& c) {
  return c.width <= TINY && c.height <= TINY;
}

} // namespace

std::vector<Component> merge_halftone_regions(std::vector<Component>& comps, int page_width,
                                              int page_height) {
  // Rounded up so that a partial cell at the right or top edge still counts: 33 pixels give 2
  // cells.
  const int gw = (page_width + CELL - 1) / CELL, gh = (page_height + CELL - 1) / CELL;
  std::vector<Component> regions;
  if (gw == 0 || gh == 0) return regions;
  std::vector<int> count(static_cast<size_t>(gw) * gh, 0);
  auto cell_of = [&](const Component& c) {
    // The index is not range-checked, so the centre must lie on the page. With left 30 and width 5
    // the centre is 32, which is column 1.
    int x = (c.left + c.width / 2) / CELL, y = (c.bottom + c.height / 2) / CELL;
    return static_cast<size_t>(y) * gw + x;
  };
  for (const Component& c : comps)
    if (tiny(c)) ++count[cell_of(c)];
  // Dense cells, grown by one cell so that the edges of an area join it.
  std::vector<char> dense(count.size(), 0);
  bool any = false;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      // Tests `count` but marks `dense`, so growth stops after one ring instead of spreading from
      // cells just marked.
      if (count[static_cast<size_t>(y) * gw + x] < DENSE) continue;
      any = true;
      for (int yy = std::max(0, y - 1); yy <= std::min(gh - 1, y + 1); ++yy)
        for (int xx = std::max(0, x - 1); xx <= std::min(gw - 1, x + 1); ++xx)
          dense[static_cast<size_t>(yy) * gw + xx] = 1;
    }
  if (!any) return regions;
  // Areas: 4-connected groups of dense cells.
  std::vector<int> area(count.size(), -1);
  std::vector<int> area_cells;
  std::vector<size_t> stack;
  for (size_t start = 0; start < dense.size(); ++start) {
    if (!dense[start] || area[start] >= 0) continue;
    int id = static_cast<int>(area_cells.size());
    area_cells.push_back(0);
    stack.push_back(start);
    // Marked when pushed, not when popped, so a cell enters the stack once and `area_cells` stays
    // exact.
    area[start] = id;
    while (!stack.empty()) {
      size_t i = stack.back();
      stack.pop_back();
      ++area_cells[static_cast<size_t>(id)];
      int x = static_cast<int>(i % gw), y = static_cast<int>(i / gw);
      const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= gw || ny[k] >= gh) continue;
        size_t j = static_cast<size_t>(ny[k]) * gw + nx[k];
        if (dense[j] && area[j] < 0) {
          area[j] = id;
          stack.push_back(j);
        }
      }
    }
  }
  // Components of each area: small ones whose centre lies in it.
  const int n_areas = static_cast<int>(area_cells.size());
  std::vector<std::vector<size_t>> members(static_cast<size_t>(n_areas));
  std::vector<char> taken(comps.size(), 0);
  for (size_t i = 0; i < comps.size(); ++i) {
    const Component& c = comps[i];
    if (c.width > 4 * CELL || c.height > 4 * CELL) continue;
    int a = area[cell_of(c)];
    // Growth already gives an area two cells or more, unless the whole grid is a single cell.
    if (a < 0 || area_cells[static_cast<size_t>(a)] < MIN_CELLS) continue;
    members[static_cast<size_t>(a)].push_back(i);
  }
  for (auto& list : members) {
    // Skips the empty lists of areas below MIN_CELLS, whose box would come out with a negative
    // size.
    if (list.size() < static_cast<size_t>(DENSE)) continue;
    Component r;
    r.area = true;
    int right = 0, top = 0;
    r.left = page_width;
    r.bottom = page_height;
    for (size_t i : list) {
      const Component& c = comps[i];
      r.left = std::min(r.left, c.left);
      r.bottom = std::min(r.bottom, c.bottom);
      right = std::max(right, c.right());
      top = std::max(top, c.top());
    }
    r.width = right - r.left + 1;
    r.height = top - r.bottom + 1;
    r.bits = new GBitmap(r.height, r.width);
    for (size_t i : list) {
      const Component& c = comps[i];
      for (int y = 0; y < c.height; ++y) {
        const unsigned char* from = (*c.bits)[y];
        unsigned char* to = (*r.bits)[c.bottom - r.bottom + y] + (c.left - r.left);
        // Bounding boxes may overlap, so pixels are OR-ed: a plain copy would let one component's
        // white erase another's ink.
        for (int x = 0; x < c.width; ++x) to[x] |= from[x];
      }
      r.black += c.black;
      taken[i] = 1;
    }
    regions.push_back(r);
  }
  size_t k = 0;
  // Compacts in place, keeping the order. It must come last, since `members` holds indices into
  // the old list.
  for (size_t i = 0; i < comps.size(); ++i)
    if (!taken[i]) comps[k++] = comps[i];
  comps.resize(k);
  return regions;
}
