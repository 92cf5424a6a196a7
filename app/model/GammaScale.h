// The picture of the gamma preview in the Preferences dialog: a square of
// grey 128 whose lower left and upper right quadrants hold alternating white
// and black lines. With the right screen gamma the lines and the flat grey
// look alike from a distance.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GPixmap.h"

// The side of the square for a control of `width` x `height` pixels: the
// largest even side that fits 5 pixels inside every edge (0 when none).
int gamma_scale_side(int width, int height);

// The side x side square (side even), colour-corrected with `gamma`
// (0.1..10). Rows count from the bottom: rows 0 .. side/2 - 1 are striped in
// their left half, the rows above in their right half; even rows white, odd
// rows black.
GP<GPixmap> make_gamma_scale(int side, double gamma);
