// The inverse lifting transform of the wavelet codec.
#pragma once

class IWCoeff {
public:
  // One-dimensional inverse lift of the samples p[z], p[z + step], ... below
  // p[end]. Samples outside read as 0; each step sees the values already
  // updated by the step before. z must lie in [begin, end] ("Out of bounds").
  static void backward_filter(short* p, int begin, int end, int z, int step);

  // Two-dimensional inverse lift of the w x h samples at p (row stride
  // rowsize): for scale s = begin/2, begin/4, ... while s >= end, every
  // column x = 0, s, 2s, ... is lifted vertically, then every row y = 0, s,
  // 2s, ... horizontally.
  static void backward(short* p, int w, int h, int rowsize, int begin, int end);

  // One vertical pass at scale s over all columns x = 0, s, 2s, ... < w at
  // once (the same result as backward_filter on each column).
  static void lift_columns(short* p, int w, int h, int rowsize, int s);
  // One horizontal pass at scale s over every row y = 0, s, 2s, ... < h.
  static void lift_rows(short* p, int w, int h, int rowsize, int s);
};
