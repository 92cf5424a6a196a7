// From the separated page to the three layers a colour page is coded as:
// the mask (thickened where strokes are one pixel thin), the foreground
// colours at the text colour resolution and the background at its own, each
// reduced layer with the cells it need not code (GBitmap rows from the
// bottom, 1 = ink or hidden).
#pragma once

#include "core/GSmartPointer.h"

class GBitmap;
class GPixmap;
class PixelImage;

// The reduction (1..12) that brings a page of `page_dpi` nearest to
// `layer_dpi` (a layer of ceil(width / r) x ceil(height / r)).
int layer_reduction(int page_dpi, int layer_dpi);

// Thickens hairlines of a mask in place: a one-pixel-thin run across (no
// ink above or below) or down of at least HAIRLINE_LENGTH pixels gains the
// row below or the column to its right, so rules and thin lines stay visible
// when the page is shown reduced. The short thin parts of letters are left
// as they are: thickening them would blur small print.
constexpr int HAIRLINE_LENGTH = 8;
void thicken_thin_strokes(GBitmap& mask);

// The mask grown by `radius` pixels in every direction (the background
// hides the anti-aliased edge of the text too).
GP<GBitmap> grow_mask(const GBitmap& mask, int radius);

struct ReducedLayer {
  GP<GPixmap> pixels;
  GP<GBitmap> hidden; // cells the coder may fill as it likes
};

// Each cell of `reduction` x `reduction` page pixels takes the mean colour
// of its pixels that `use` marks (use = 1) or, when `use_inverse`, that it
// does not mark; a cell without such a pixel is hidden. `image` is the
// page's picture (rows from the top).
ReducedLayer reduce_layer(const PixelImage& image, const GBitmap& use, bool use_inverse,
                          int reduction);
