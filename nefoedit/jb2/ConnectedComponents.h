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
