// Pixel coding of JB2 shapes: direct coding from a template of the shape's own
// rows, and refinement coding against a library shape.
#include "codec/JB2Codec.h"
#include "codec/JB2PixelContexts.h"

void JB2Codec::decode_direct(GBitmap& bitmap) {
  // The context after pixel x reads column x + 3 of the row above, so the last pixel looks three
  // columns past the shape.
  bitmap.ensure_border(3);
  if (bitmap.columns() == 0 || bitmap.rows() == 0) return;
  JB2PixelContexts::walk_direct(bitmap, [this](unsigned context, unsigned char* row, int x) {
    const unsigned n = static_cast<unsigned>(zp.decode_bit(direct_ctx[context]));
    row[x] = static_cast<unsigned char>(n);
    return n;
  });
}

void JB2Codec::decode_refinement(GBitmap& bitmap, const GBitmap& reference, int library_number) {
  if (library_number < 0 || library_number >= static_cast<int>(library_boxes.size()))
    G_THROW("Illegal GArray subscript");
  const Box& box = library_boxes[static_cast<size_t>(library_number)];
  bitmap.ensure_border(2);
  const int dw = bitmap.columns(), dh = bitmap.rows();
  if (dw == 0 || dh == 0) return;
  // Rows count from the bottom, so box.bottom is the low end and box.top the high one. A size of 6
  // over a box of 0..3 gives offset -1: pixel 1 of the new shape falls on reference pixel 0.
  JB2PixelContexts::walk_refinement(
      bitmap, reference, JB2PixelContexts::centre_offset(dw, box.left, box.right),
      JB2PixelContexts::centre_offset(dh, box.bottom, box.top),
      [this](unsigned context, unsigned char* row, int x) {
        const unsigned n = static_cast<unsigned>(zp.decode_bit(refine_ctx[context]));
        row[x] = static_cast<unsigned char>(n);
        return n;
      });
}
