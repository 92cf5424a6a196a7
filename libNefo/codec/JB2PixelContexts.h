// The pixel context templates of shape coding, walked the same way by the
// decoder and the encoder: rows from the top of the bitmap down, each pixel
// coded in the context of its already coded neighbours (direct coding), or
// of those and of the aligned pixels of a reference shape (refinement).
//
// pixel(unsigned context, row, int x) codes pixel x of `row` in `context`
// (reading or writing it) and returns it as 0 or 1. Bitmaps need readable
// zero borders: 3 columns for direct coding, 2 for refinement.
#pragma once

#include "image/GBitmap.h"

#include <vector>

namespace JB2PixelContexts {

// Length of the stretch from column x on (at most `end` - x pixels) where
// the pixel and the neighbours its context reads ahead are all white: the
// pixels of up0 from x, of up1 from x + 2 and of up2 from x + 1. Reads
// no further than column end + 1.
int white_stretch(const unsigned char* up0, const unsigned char* up1, const unsigned char* up2,
                  int x, int end);

// A Pixel that also has white_run(count) (coding `count` white pixels in
// context 0) is handed each stretch of white pixels in context 0 at once;
// the pixels it would see one by one are the same.
template <class Bitmap, class Pixel> inline void walk_direct(Bitmap& bits, Pixel&& pixel) {
  constexpr bool runs = requires {
    pixel.white_run(1);
  };
  const int dw = bits.columns(), dh = bits.rows();
  for (int y = dh - 1; y >= 0; --y) {
    auto* up0 = bits[y];
    const unsigned char* up1 = bits[y + 1];
    const unsigned char* up2 = bits[y + 2];
    unsigned context = (up2[-1] << 9) | (up2[0] << 8) | (up2[1] << 7) | (up1[-2] << 6) |
                       (up1[-1] << 5) | (up1[0] << 4) | (up1[1] << 3) | (up1[2] << 2) |
                       (up0[-2] << 1) | up0[-1];
    for (int x = 0; x < dw; ++x) {
      if constexpr (runs) {
        if (context == 0) {
          const int n = white_stretch(up0, up1, up2, x, dw);
          if (n > 1) {
            pixel.white_run(n);
            x += n - 1; // the last white pixel of the stretch
            context = (up1[x + 3] << 2) | (up2[x + 2] << 7);
            continue;
          }
        }
      }
      const unsigned n = pixel(context, up0, x);
      context = ((context << 1) & 0x37A) | (up1[x + 3] << 2) | (up2[x + 2] << 7) | n;
    }
  }
}

// The column (or row) offset of the reference for a new bitmap `size` wide
// (or high) whose centre falls on the centre of the reference's black-pixel
// box, which spans low..high.
inline int centre_offset(int size, int low, int high) {
  return (size / 2 - size + 1) - ((high - low + 1) / 2 - high);
}

// Copies reference row r, shifted so that index i of the copy is column
// i + shift of the reference, for i in -2..width+1 (zeros outside).
void fill_shifted(const GBitmap& ref, int r, int shift, int width, unsigned char* out);

// xd2c, yd2c: the reference's offsets from centre_offset.
template <class Bitmap, class Pixel>
inline void walk_refinement(Bitmap& bits, const GBitmap& reference, int xd2c, int yd2c,
                            Pixel&& pixel) {
  const int dw = bits.columns(), dh = bits.rows();
  // Three shifted reference rows, each readable from index -2 to dw + 1.
  std::vector<unsigned char> store(3 * (static_cast<size_t>(dw) + 4));
  unsigned char* xup1 = store.data() + 2;
  unsigned char* xup0 = xup1 + dw + 4;
  unsigned char* xdn1 = xup0 + dw + 4;
  int cy = dh - 1 + yd2c;
  fill_shifted(reference, cy + 1, xd2c, dw, xup1);
  fill_shifted(reference, cy, xd2c, dw, xup0);
  fill_shifted(reference, cy - 1, xd2c, dw, xdn1);
  for (int y = dh - 1; y >= 0; --y) {
    auto* up0 = bits[y];
    const unsigned char* up1 = bits[y + 1];
    unsigned context = (up1[-1] << 10) | (up1[0] << 9) | (up1[1] << 8) | (up0[-1] << 7) |
                       (xup1[0] << 6) | (xup0[-1] << 5) | (xup0[0] << 4) | (xup0[1] << 3) |
                       (xdn1[-1] << 2) | (xdn1[0] << 1) | xdn1[1];
    for (int x = 0; x < dw; ++x) {
      const unsigned n = pixel(context, up0, x);
      context = ((context << 1) & 0x636) | (up1[x + 2] << 8) | (xup1[x + 1] << 6) |
                (xup0[x + 2] << 3) | xdn1[x + 2] | (n << 7);
    }
    // Rows move down: xup1 <- xup0 <- xdn1 <- next reference row.
    unsigned char* t = xup1;
    xup1 = xup0;
    xup0 = xdn1;
    xdn1 = t;
    --cy;
    // A walk that only estimates may stop once the answer is known.
    if constexpr (requires { pixel.done(); })
      if (pixel.done()) return;
    fill_shifted(reference, cy - 1, xd2c, dw, xdn1);
  }
}

} // namespace JB2PixelContexts
