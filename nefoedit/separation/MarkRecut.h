// Marks of a raised page cut again on their own ground. The page's
// threshold is set per block, by the lightest paper around; where a grey
// box ends beside lighter paper it lies above the box's grey, and there
//  - the blurred gaps between faint letters on the box pass for ink, and a
//    word runs into one blot (grey print on a grey box in a photograph of
//    a newspaper);
//  - the box's end itself passes for ink, and takes the print on it into a
//    flat patch of the box's grey.
// Such a mark is cut at a threshold of its own, a little over half way from
// its darkest pixel to the ground around it (the ring's mean).
#pragma once

#include "separation/InkComponents.h"

#include <vector>

enum class Recut : char {
  NO,    // the mark stays as it is
  FAINT, // faint print: always cut again
  // Cut again if most of its pixels lie above the cut: a box taken in with
  // its print. In print only the blurred edges do (up to 0.42 of a mark's
  // pixels on the pages measured; 0.70 for the end of a box).
  BOX,
};

// Clears from `kind` the pixels of each dark mark to cut again (see
// `which`) that are lighter than `fraction` of the way from the mark's
// darkest pixel to the mean of its ring. `labels` numbers the pixels as
// find_ink_components did. Returns how many pixels it cleared.
long long recut_marks(const PageRaster& page, const std::vector<InkComponent>& marks,
                      const std::vector<int>& labels, const std::vector<Recut>& which,
                      double fraction, std::vector<uint8_t>& kind);
