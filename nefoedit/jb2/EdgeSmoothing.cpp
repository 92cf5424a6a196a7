#include "jb2/EdgeSmoothing.h"

namespace {

// Neighbours in circular order: N, NE, E, SE, S, SW, W, NW (rows grow
// upward). Number of arcs of set bits in the 8-bit ring.
int arcs_of(unsigned ring) {
  int arcs = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned cur = (ring >> i) & 1, prev = (ring >> ((i + 7) & 7)) & 1;
    if (cur && !prev) ++arcs;
  }
  return arcs;
}

// The smoothed value of a pixel for each of its 3 x 3 neighbourhoods. The
// neighbourhood is numbered column by column, left to right, three bits a
// column (row above, the pixel's row, row below, from the high bit down).
struct Rule {
  unsigned char smoothed[512];
  Rule() {
    for (unsigned n = 0; n < 512; ++n) {
      auto at = [n](int column, int row) { return (n >> (3 * (2 - column) + (2 - row))) & 1u; };
      const unsigned self = at(1, 1);
      // Ring of neighbours that share this pixel's colour.
      unsigned ring = at(1, 0) | (at(2, 0) << 1) | (at(2, 1) << 2) | (at(2, 2) << 3) |
                      (at(1, 2) << 4) | (at(0, 2) << 5) | (at(0, 1) << 6) | (at(0, 0) << 7);
      if (!self) ring = ~ring & 0xFF;
      const unsigned same4 = (ring & 1) + ((ring >> 2) & 1) + ((ring >> 4) & 1) + ((ring >> 6) & 1);
      // Isolated pixels (a dot or a pin hole) are kept, like pixels with two
      // or more direct neighbours of their colour or broken rings.
      const bool flips = ring != 0 && same4 <= 1 && arcs_of(ring) == 1;
      smoothed[n] = static_cast<unsigned char>(self ^ (flips ? 1 : 0));
    }
  }
};

// A pixel's column of three (above, itself, below) as three bits.
inline unsigned column_bits(const unsigned char* up, const unsigned char* mid,
                            const unsigned char* dn, int c) {
  return ((up[c] != 0) << 2) | ((mid[c] != 0) << 1) | (dn[c] != 0);
}

} // namespace

GP<GBitmap> smooth_edges(const GBitmap& bits) {
  static const Rule rule;
  const int rows = bits.rows(), columns = bits.columns();
  GP<GBitmap> in = new GBitmap(bits, 1);
  GP<GBitmap> out = new GBitmap(rows, columns);
  for (int r = 0; r < rows; ++r) {
    const unsigned char* up = (*in)[r + 1];
    const unsigned char* mid = (*in)[r];
    const unsigned char* dn = (*in)[r - 1];
    unsigned char* o = (*out)[r];
    // The neighbourhood slides along the row one column at a time.
    unsigned n = (column_bits(up, mid, dn, -1) << 3) | column_bits(up, mid, dn, 0);
    for (int c = 0; c < columns; ++c) {
      n = ((n << 3) & 0x1FF) | column_bits(up, mid, dn, c + 1);
      o[c] = rule.smoothed[n];
    }
  }
  return out;
}
