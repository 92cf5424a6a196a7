// Compares two shapes for the shape library: how many pixels differ once
// they are aligned, and whether the differences would be visible.
#pragma once

#include "image/GBitmap.h"

struct ShapeComparison {
  int mismatches = 0; // pixels that differ
  int dx = 0, dy = 0; // shift of the candidate against the reference
};

// Thresholds of one coding mode.
struct MatchLimits {
  int max_size_difference = 1; // in columns and in rows
  double edge_error = 0.1;     // mismatches allowed per pixel of perimeter
  int max_blobs = 0;           // thick differences tolerated
  int max_far = 0;             // differing pixels away from the edges tolerated
  int max_noise_run = 0;       // longest run of edge differences taken as noise
};

class ShapeMatcher {
public:
  // Shapes whose smaller side is below this are held to tighter limits.
  static constexpr int SMALL_SHAPE = 8;

  // Compares candidate with reference, the candidate's column c over the
  // reference's column c + dx (the same for rows), for the shift of the
  // decoder's refinement alignment and, when search is set, the eight
  // shifts around it; keeps the best. Stops early once mismatches exceed
  // give_up.
  static ShapeComparison compare(const GBitmap& reference, const GBitmap& candidate, bool search,
                                 int give_up);

  // True when the candidate may be drawn as the reference without a visible
  // change: sizes close, only thin differences along the edges.
  static bool substitutable(const GBitmap& reference, const GBitmap& candidate,
                            const ShapeComparison& cmp, const MatchLimits& limits);

  // The shift that centres a bitmap of `size` on a reference of `ref_size`
  // (the refinement coder's alignment, for shapes whose black pixels fill
  // their bitmaps).
  static int centre_shift(int size, int ref_size) {
    return (size / 2 - size + 1) - (ref_size / 2 - (ref_size - 1));
  }
};
