// Filling of the pixels hidden under a mask before the wavelet transform:
// they take values interpolated smoothly from the visible pixels around them,
// so that their coefficients are small and cost almost nothing.
#pragma once

#include <cstdint>
#include <vector>

class IWMaskFill {
public:
  // plane: w x h values (stride w); hidden: w x h flags, non-zero for a pixel
  // that need not be coded. Every hidden pixel is replaced by the bilinear
  // interpolation of a pyramid of averages of the visible pixels (push-pull).
  // A plane with no visible pixel becomes flat 0.
  static void fill(std::vector<int>& plane, int w, int h, const std::vector<uint8_t>& hidden);
};
