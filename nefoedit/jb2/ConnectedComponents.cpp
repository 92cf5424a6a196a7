#include "jb2/ConnectedComponents.h"

#include "jb2/PixelWords.h"

#include <algorithm>
#include <cstdint>

namespace {

// First column from c on holding ink (columns when none): white stretches,
// most of a page, are passed eight pixels at a time.
int next_ink(const unsigned char* row, int c, int columns) {
  for (; c + 8 <= columns; c += 8)
    if (const uint64_t v = PixelWords::load(row + c)) return c + PixelWords::first_nonzero(v);
  while (c < columns && !row[c]) ++c;
  return c;
}

// First white column from c on (columns when none).
int next_white(const unsigned char* row, int c, int columns) {
  while (c < columns && row[c]) ++c;
  return c;
}

struct Run {
  int row, start, end; // inclusive columns
  int parent;          // union-find over runs
};

int find(std::vector<Run>& runs, int i) {
  while (runs[i].parent != i) {
    runs[i].parent = runs[runs[i].parent].parent;
    i = runs[i].parent;
  }
  return i;
}

void unite(std::vector<Run>& runs, int a, int b) {
  a = find(runs, a);
  b = find(runs, b);
  if (a == b) return;
  if (a < b)
    runs[b].parent = a;
  else
    runs[a].parent = b;
}

} // namespace

std::vector<Component> find_components(const GBitmap& page) {
  const int rows = page.rows(), columns = page.columns();
  std::vector<Run> runs;
  // Runs of the previous row: [prev_begin, prev_end) in `runs`.
  size_t prev_begin = 0, prev_end = 0;
  for (int r = rows - 1; r >= 0; --r) {
    const unsigned char* row = page[r];
    size_t begin = runs.size();
    size_t p = prev_begin;
    int c = 0;
    while (c < columns) {
      c = next_ink(row, c, columns);
      if (c >= columns) break;
      int start = c;
      c = next_white(row, c, columns);
      int end = c - 1;
      int index = static_cast<int>(runs.size());
      runs.push_back({r, start, end, index});
      // 8-connected: a run above touches when the column spans overlap after
      // widening by one pixel.
      while (p < prev_end && runs[p].end < start - 1) ++p;
      for (size_t q = p; q < prev_end && runs[q].start <= end + 1; ++q)
        unite(runs, index, static_cast<int>(q));
    }
    prev_begin = begin;
    prev_end = runs.size();
  }

  // Label the roots, then measure and draw each component.
  const int n = static_cast<int>(runs.size());
  std::vector<int> label(static_cast<size_t>(n), -1);
  std::vector<Component> out;
  for (int i = 0; i < n; ++i) {
    int root = find(runs, i);
    if (label[root] < 0) {
      label[root] = static_cast<int>(out.size());
      Component comp;
      comp.left = runs[i].start;
      comp.bottom = runs[i].row;
      comp.width = runs[i].end;  // right for now
      comp.height = runs[i].row; // top for now
      out.push_back(comp);
    }
    Component& comp = out[static_cast<size_t>(label[root])];
    label[i] = label[root];
    comp.left = std::min(comp.left, runs[i].start);
    comp.width = std::max(comp.width, runs[i].end);
    comp.bottom = std::min(comp.bottom, runs[i].row);
    comp.height = std::max(comp.height, runs[i].row);
    comp.black += runs[i].end - runs[i].start + 1;
  }
  for (Component& comp : out) {
    comp.width = comp.width - comp.left + 1;
    comp.height = comp.height - comp.bottom + 1;
    // With the border the pixel coder reads, so coding needs no copy.
    comp.bits = new GBitmap(comp.height, comp.width, 3);
  }
  for (int i = 0; i < n; ++i) {
    Component& comp = out[static_cast<size_t>(label[i])];
    unsigned char* row = (*comp.bits)[runs[i].row - comp.bottom];
    std::fill(row + (runs[i].start - comp.left), row + (runs[i].end - comp.left) + 1,
              static_cast<unsigned char>(1));
  }
  return out;
}

int ComponentCounter::root(int i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

void ComponentCounter::add_row(const unsigned char* ink) {
  here_start.clear();
  here_end.clear();
  here_id.clear();
  size_t p = 0;
  int c = 0;
  while (c < columns) {
    c = next_ink(ink, c, columns);
    if (c >= columns) break;
    const int start = c;
    c = next_white(ink, c, columns);
    const int end = c - 1, id = runs++;
    parent.push_back(id);
    here_start.push_back(start);
    here_end.push_back(end);
    here_id.push_back(id);
    // 8-connected: runs touch when their spans overlap once widened by one.
    while (p < above_start.size() && above_end[p] < start - 1) ++p;
    for (size_t q = p; q < above_start.size() && above_start[q] <= end + 1; ++q) {
      const int a = root(id), b = root(above_id[q]);
      if (a == b) continue;
      parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
      ++joins;
    }
  }
  above_start.swap(here_start);
  above_end.swap(here_end);
  above_id.swap(here_id);
}
