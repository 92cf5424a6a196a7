// Pixel coding of JB2 shapes: direct coding from a template of the shape's own
// rows, and refinement coding against a library shape.
#include "codec/JB2Codec.h"

#include <algorithm>
#include <cstring>

void JB2Codec::decode_direct(GBitmap& bitmap) {
  bitmap.ensure_border(3);
  const int dw = bitmap.columns(), dh = bitmap.rows();
  if (dw == 0 || dh == 0) return;
  for (int y = dh - 1; y >= 0; --y) {
    unsigned char* up0 = bitmap[y];
    const unsigned char* up1 = bitmap[y + 1];
    const unsigned char* up2 = bitmap[y + 2];
    unsigned context = (up2[-1] << 9) | (up2[0] << 8) | (up2[1] << 7) | (up1[-2] << 6) |
                       (up1[-1] << 5) | (up1[0] << 4) | (up1[1] << 3) | (up1[2] << 2) |
                       (up0[-2] << 1) | up0[-1];
    for (int x = 0; x < dw; ++x) {
      unsigned n = static_cast<unsigned>(zp.decode_bit(direct_ctx[context]));
      up0[x] = static_cast<unsigned char>(n);
      context = ((context << 1) & 0x37A) | (up1[x + 3] << 2) | (up2[x + 2] << 7) | n;
    }
  }
}

namespace {

// Copies reference row r, shifted so that index i of the copy is column
// i + shift of the reference, for i in -2..width+1 (zeros outside).
void fill_shifted(const GBitmap& ref, int r, int shift, int width, unsigned char* out) {
  unsigned char* base = out - 2;
  std::memset(base, 0, static_cast<size_t>(width) + 4);
  if (r < 0 || r >= ref.rows()) return;
  long long from = std::max<long long>(-2, -static_cast<long long>(shift));
  long long to = std::min<long long>(width + 2, static_cast<long long>(ref.columns()) - shift);
  if (from >= to) return;
  const unsigned char* row = ref[r];
  std::memcpy(out + from, row + from + shift, static_cast<size_t>(to - from));
}

} // namespace

void JB2Codec::decode_refinement(GBitmap& bitmap, const GBitmap& reference, int library_number) {
  if (library_number < 0 || library_number >= static_cast<int>(library_boxes.size()))
    G_THROW("Illegal GArray subscript");
  const Box& box = library_boxes[static_cast<size_t>(library_number)];
  bitmap.ensure_border(2);
  const int dw = bitmap.columns(), dh = bitmap.rows();
  if (dw == 0 || dh == 0) return;
  // The centre of the new bitmap falls on the centre of the reference's
  // black-pixel box.
  const int xd2c = (dw / 2 - dw + 1) - ((box.right - box.left + 1) / 2 - box.right);
  const int yd2c = (dh / 2 - dh + 1) - ((box.top - box.bottom + 1) / 2 - box.top);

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
    unsigned char* up0 = bitmap[y];
    const unsigned char* up1 = bitmap[y + 1];
    unsigned context = (up1[-1] << 10) | (up1[0] << 9) | (up1[1] << 8) | (up0[-1] << 7) |
                       (xup1[0] << 6) | (xup0[-1] << 5) | (xup0[0] << 4) | (xup0[1] << 3) |
                       (xdn1[-1] << 2) | (xdn1[0] << 1) | xdn1[1];
    for (int x = 0; x < dw; ++x) {
      unsigned n = static_cast<unsigned>(zp.decode_bit(refine_ctx[context]));
      up0[x] = static_cast<unsigned char>(n);
      context = ((context << 1) & 0x636) | (up1[x + 2] << 8) | (xup1[x + 1] << 6) |
                (xup0[x + 2] << 3) | xdn1[x + 2] | (n << 7);
    }
    // Rows move down: xup1 <- xup0 <- xdn1 <- next reference row.
    unsigned char* t = xup1;
    xup1 = xup0;
    xup0 = xdn1;
    xdn1 = t;
    --cy;
    fill_shifted(reference, cy - 1, xd2c, dw, xdn1);
  }
}
