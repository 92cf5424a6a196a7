// Lossy refinement of a shape against the library shape it is coded from:
// where the two differ only by edge noise, the new shape takes the
// reference's pixels, so that the refinement codes the differences that
// matter and not the scanner's noise.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GBitmap.h"

// A copy of `candidate` (same size) in which differing pixels take the
// reference's colour, the candidate's column c lying over the reference's
// column c + dx (the same for rows). A pixel changes only when
//  - it lies on an edge of both shapes (its 3 x 3 neighbourhood holds both
//    colours in each), so no stroke, dot or hole of either is drawn or
//    erased;
//  - it is not part of a 2 x 2 block of differences of the same sign (a
//    thick difference is a feature, not noise), nor of a run of more than
//    `longest_run` of them along a row or a column (an edge that lies a
//    pixel further over its length: the shape's own, which the eye sees);
//  - flipping it keeps the candidate's topology: its black neighbours form
//    one connected arc around it, and it has a white direct neighbour and a
//    black neighbour, so no shape is split or joined, no hole opened or
//    closed, as in the smoothing of edges.
// `changed` receives the number of pixels changed.
GP<GBitmap> conform_edges(const GBitmap& reference, const GBitmap& candidate, int dx, int dy,
                          int longest_run, int& changed);
