#include "jb2/EdgeSmoothing.h"

#include <cstring>
#include <vector>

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

struct Tables {
  unsigned char arcs[256];
  Tables() {
    for (unsigned r = 0; r < 256; ++r) arcs[r] = static_cast<unsigned char>(arcs_of(r));
  }
};

} // namespace

GP<GBitmap> smooth_edges(const GBitmap& bits) {
  static const Tables tables;
  const int rows = bits.rows(), columns = bits.columns();
  GP<GBitmap> in = new GBitmap(bits, 1);
  GP<GBitmap> out = new GBitmap(rows, columns);
  // Ink in each column of the three rows around the current one, with a zero
  // on either side: white areas are skipped quickly.
  std::vector<unsigned char> column_ink(static_cast<size_t>(columns) + 2, 0);
  for (int r = 0; r < rows; ++r) {
    const unsigned char* up = (*in)[r + 1];
    const unsigned char* mid = (*in)[r];
    const unsigned char* dn = (*in)[r - 1];
    unsigned char* o = (*out)[r];
    unsigned char* ink = column_ink.data() + 1;
    for (int c = 0; c < columns; ++c) ink[c] = up[c] | mid[c] | dn[c];
    for (int c = 0; c < columns; ++c) {
      if (!(ink[c - 1] | ink[c] | ink[c + 1])) continue;
      const unsigned self = mid[c] ? 1 : 0;
      o[c] = static_cast<unsigned char>(self);
      // Ring of neighbours that share this pixel's colour.
      unsigned n = (up[c] != 0), ne = (up[c + 1] != 0), e = (mid[c + 1] != 0),
               se = (dn[c + 1] != 0), s = (dn[c] != 0), sw = (dn[c - 1] != 0),
               w = (mid[c - 1] != 0), nw = (up[c - 1] != 0);
      unsigned ring =
          n | (ne << 1) | (e << 2) | (se << 3) | (s << 4) | (sw << 5) | (w << 6) | (nw << 7);
      if (!self) ring = ~ring & 0xFF;
      if (ring == 0) continue; // isolated: a dot or a pin hole, kept
      unsigned same4 = (ring & 1) + ((ring >> 2) & 1) + ((ring >> 4) & 1) + ((ring >> 6) & 1);
      if (same4 > 1) continue;
      if (tables.arcs[ring] != 1) continue;
      o[c] = static_cast<unsigned char>(self ^ 1);
    }
  }
  return out;
}
