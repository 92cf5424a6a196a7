// The forward lifting transform of the wavelet codec: the exact inverse of
// the decoder's IWCoeff::backward, and the regrouping of a transformed plane
// into blocks of 1024 coefficients in coefficient order.
#pragma once

#include <vector>

class IWForwardTransform {
public:
  // One-dimensional forward lift of the n samples x[0], x[step], ...: the odd
  // samples first lose their prediction from the even ones, then the even
  // samples gain the update from the new odd ones. Samples beyond the ends
  // read as 0 and every result is stored as 16 bits, as the decoder does, so
  // that IWCoeff::backward_filter restores the input exactly.
  static void forward_filter(short* p, int n, int step);

  // Two-dimensional forward lift of the w x h samples at p (row stride
  // rowsize) for scales s = begin, 2 * begin, ... < end: at each scale every
  // row y = 0, s, 2s, ... is lifted horizontally, then every column x = 0, s,
  // 2s, ... vertically (the mirror of the decoder's order).
  static void forward(short* p, int w, int h, int rowsize, int begin, int end);

  // Transforms a plane of w x h values (stride w; pixel value times 64) and
  // returns its coefficients block by block (row-major blocks of 32 x 32),
  // 1024 per block in coefficient order. With `half`, the plane is first
  // reduced to its 2 x 2 averages at even positions and the finest scale is
  // left out, as the decoder's fast reconstruction expects.
  static std::vector<short> block_coefficients(const std::vector<int>& plane, int w, int h,
                                               bool half);
};
