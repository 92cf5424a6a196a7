// A page prepared for encoding: its size and resolution, the number of
// shapes found in its mask, and its layers (each may be absent): the
// bilevel mask, the foreground colours and the background picture.
#pragma once

#include "image/GBitmap.h"
#include "pixel/PixelImage.h"

class DocumentImage : public GPEnabled {
public:
  static GP<DocumentImage> create(int width, int height);

  int width() const { return w; }
  int height() const { return h; }

  // Connected shapes in the mask (the black-and-white driver compares it
  // with the page area to choose lossless coding).
  int shape_count = 0;
  int xdpi = 0;
  int ydpi = 0;
  void set_resolution(int x, int y) { xdpi = x, ydpi = y; }

  GP<PixelImage> mask; // grey, bilevel: 0 is ink
  // The mask as the bilevel coder reads it (row 0 at the bottom, 1 is ink,
  // a border of 3), when the page was made for that coder only.
  GP<GBitmap> mask_bits;
  GP<PixelImage> foreground; // colours of the mask's ink
  GP<PixelImage> background; // the page without the mask's ink

private:
  DocumentImage() = default;
  int w = 0, h = 0;
};
