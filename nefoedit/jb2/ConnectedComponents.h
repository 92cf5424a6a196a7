// Splits a bilevel page into its 8-connected groups of black pixels.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GBitmap.h"

#include <vector>

// One connected component: its bitmap holds only its own pixels (other
// components inside its bounding box stay white), placed with its lower-left
// pixel at (left, bottom) in page coordinates (row 0 at the bottom).
struct Component {
  int left = 0;
  int bottom = 0;
  int width = 0;
  int height = 0;
  int black = 0; // number of black pixels
  GP<GBitmap> bits;
  bool area = false; // several shapes merged (a halftone area)

  int right() const { return left + width - 1; }
  int top() const { return bottom + height - 1; }
};

// Components of a bilevel page (any non-zero pixel is black), in no
// particular order. The page is read only.
std::vector<Component> find_components(const GBitmap& page);

// Counts the components of a page given one row after the other (top to
// bottom or bottom to top), without drawing them: runs of ink joined by
// union-find, each join of two groups one component less.
class ComponentCounter {
public:
  explicit ComponentCounter(int columns) : columns(columns) {}
  // `ink` holds `columns` bytes, non-zero for black.
  void add_row(const unsigned char* ink);
  int count() const { return runs - joins; }

private:
  int columns;
  int runs = 0, joins = 0;
  std::vector<int> parent;                 // union-find over all runs
  std::vector<int> above_start, above_end; // runs of the previous row
  std::vector<int> above_id, here_start, here_end, here_id;
  int root(int i);
};
