// Pixel coding of shapes, the mirror of the decoder's direct and refinement
// context coding. The same row walks also estimate the cost of a shape.
#include "jb2/JB2RecordEncoder.h"

#include "core/GException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Bits spent on a decision in a context state, ignoring adaptation: the
// less probable value costs -log2(p / 2^16).
struct CostTable {
  float cost[256][2];
  CostTable() {
    for (int s = 0; s < 256; ++s) {
      double p = ZPCodec::default_table[s].p / 65536.0;
      p = std::clamp(p, 1.0 / 65536, 0.5);
      int mps = s & 1;
      cost[s][mps] = static_cast<float>(-std::log2(1.0 - p));
      cost[s][mps ^ 1] = static_cast<float>(-std::log2(p));
    }
  }
};

const CostTable& cost_table() {
  static const CostTable table;
  return table;
}

struct Writer {
  ZPCodec& zp;
  ZPContext* contexts;
  void operator()(unsigned context, unsigned bit) {
    zp.encode_bit(static_cast<int>(bit), contexts[context]);
  }
};

struct Estimator {
  const ZPContext* contexts;
  double bits = 0;
  void operator()(unsigned context, unsigned bit) {
    bits += cost_table().cost[contexts[context]][bit];
  }
};

// A bitmap with at least `border` readable zero bytes around each row: the
// bitmap itself when it has them, else a copy.
class Bordered {
public:
  Bordered(const GBitmap& bits, int border) : ref(&bits) {
    if (bits.get_border() < border || bits.is_compressed()) {
      copy = new GBitmap(bits, border);
      ref = copy;
    }
  }
  const GBitmap& operator*() const { return *ref; }

private:
  GP<GBitmap> copy;
  const GBitmap* ref;
};

template <class Sink> void walk_direct(const GBitmap& bits, Sink& sink) {
  const int dw = bits.columns(), dh = bits.rows();
  for (int y = dh - 1; y >= 0; --y) {
    const unsigned char* up0 = bits[y];
    const unsigned char* up1 = bits[y + 1];
    const unsigned char* up2 = bits[y + 2];
    unsigned context = (up2[-1] << 9) | (up2[0] << 8) | (up2[1] << 7) | (up1[-2] << 6) |
                       (up1[-1] << 5) | (up1[0] << 4) | (up1[1] << 3) | (up1[2] << 2) |
                       (up0[-2] << 1) | up0[-1];
    for (int x = 0; x < dw; ++x) {
      unsigned n = up0[x] ? 1 : 0;
      sink(context, n);
      context = ((context << 1) & 0x37A) | (up1[x + 3] << 2) | (up2[x + 2] << 7) | n;
    }
  }
}

// Copies reference row r, shifted so that index i of the copy is column
// i + shift of the reference, for i in -2..width+1 (zeros outside).
void fill_shifted(const GBitmap& ref, int r, int shift, int width, unsigned char* out) {
  std::memset(out - 2, 0, static_cast<size_t>(width) + 4);
  if (r < 0 || r >= ref.rows()) return;
  long long from = std::max<long long>(-2, -static_cast<long long>(shift));
  long long to = std::min<long long>(width + 2, static_cast<long long>(ref.columns()) - shift);
  if (from >= to) return;
  const unsigned char* row = ref[r];
  std::memcpy(out + from, row + from + shift, static_cast<size_t>(to - from));
}

template <class Sink>
void walk_refinement(const GBitmap& bits, const GBitmap& reference, int xd2c, int yd2c,
                     Sink& sink) {
  const int dw = bits.columns(), dh = bits.rows();
  std::vector<unsigned char> store(3 * (static_cast<size_t>(dw) + 4));
  unsigned char* xup1 = store.data() + 2;
  unsigned char* xup0 = xup1 + dw + 4;
  unsigned char* xdn1 = xup0 + dw + 4;
  int cy = dh - 1 + yd2c;
  fill_shifted(reference, cy + 1, xd2c, dw, xup1);
  fill_shifted(reference, cy, xd2c, dw, xup0);
  fill_shifted(reference, cy - 1, xd2c, dw, xdn1);
  for (int y = dh - 1; y >= 0; --y) {
    const unsigned char* up0 = bits[y];
    const unsigned char* up1 = bits[y + 1];
    unsigned context = (up1[-1] << 10) | (up1[0] << 9) | (up1[1] << 8) | (up0[-1] << 7) |
                       (xup1[0] << 6) | (xup0[-1] << 5) | (xup0[0] << 4) | (xup0[1] << 3) |
                       (xdn1[-1] << 2) | (xdn1[0] << 1) | xdn1[1];
    for (int x = 0; x < dw; ++x) {
      unsigned n = up0[x] ? 1 : 0;
      sink(context, n);
      context = ((context << 1) & 0x636) | (up1[x + 2] << 8) | (xup1[x + 1] << 6) |
                (xup0[x + 2] << 3) | xdn1[x + 2] | (n << 7);
    }
    unsigned char* t = xup1;
    xup1 = xup0;
    xup0 = xdn1;
    xdn1 = t;
    --cy;
    fill_shifted(reference, cy - 1, xd2c, dw, xdn1);
  }
}

void check_bilevel(const GBitmap& bits) {
  if (bits.get_grays() != 2) G_THROW("(JB2RecordEncoder) Shape is not a bilevel bitmap");
}

} // namespace

void JB2RecordEncoder::encode_direct(const GBitmap& bits) {
  check_bilevel(bits);
  if (bits.rows() == 0 || bits.columns() == 0) return;
  Bordered b(bits, 3);
  Writer w{zp, direct_ctx};
  walk_direct(*b, w);
}

double JB2RecordEncoder::direct_cost(const GBitmap& bits) const {
  if (bits.rows() == 0 || bits.columns() == 0) return 0;
  Bordered b(bits, 3);
  Estimator e{direct_ctx};
  walk_direct(*b, e);
  return e.bits;
}

namespace {

// Column and row offsets of the reference for a new bitmap of dw x dh whose
// centre falls on the centre of the reference's black-pixel box.
int centre_offset(int size, int low, int high) {
  return (size / 2 - size + 1) - ((high - low + 1) / 2 - high);
}

} // namespace

void JB2RecordEncoder::encode_refinement(const GBitmap& bits, int match) {
  check_bilevel(bits);
  if (bits.rows() == 0 || bits.columns() == 0) return;
  const LibraryShape& ref = library_shape(match);
  Bordered b(bits, 2);
  Writer w{zp, refine_ctx};
  walk_refinement(*b, *ref.bits, centre_offset(bits.columns(), ref.box.left, ref.box.right),
                  centre_offset(bits.rows(), ref.box.bottom, ref.box.top), w);
}

double JB2RecordEncoder::refinement_cost(int match, const GBitmap& bits) const {
  if (bits.rows() == 0 || bits.columns() == 0) return 0;
  const LibraryShape& ref = library_shape(match);
  Bordered b(bits, 2);
  Estimator e{refine_ctx};
  walk_refinement(*b, *ref.bits, centre_offset(bits.columns(), ref.box.left, ref.box.right),
                  centre_offset(bits.rows(), ref.box.bottom, ref.box.top), e);
  return e.bits;
}
