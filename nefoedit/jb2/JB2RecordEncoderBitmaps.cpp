// Pixel coding of shapes, the mirror of the decoder's direct and refinement
// context coding. The same row walks also estimate the cost of a shape.
#include "jb2/JB2RecordEncoder.h"

#include "codec/JB2PixelContexts.h"
#include "core/GException.h"

#include <algorithm>
#include <cmath>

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
  unsigned operator()(unsigned context, const unsigned char* row, int x) {
    const unsigned bit = row[x] ? 1 : 0;
    zp.encode_bit(static_cast<int>(bit), contexts[context]);
    return bit;
  }
  void white_run(int count) { zp.encode_run(0, contexts[0], count); }
};

struct Estimator {
  const ZPContext* contexts;
  double bits = 0;
  const CostTable& table = cost_table();
  unsigned operator()(unsigned context, const unsigned char* row, int x) {
    const unsigned bit = row[x] ? 1 : 0;
    bits += table.cost[contexts[context]][bit];
    return bit;
  }
};

// An estimate that may stop at the end of a row once it reaches `bound`.
struct BoundedEstimator : Estimator {
  double bound;
  bool done() const { return bits >= bound; }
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

void check_bilevel(const GBitmap& bits) {
  if (bits.get_grays() != 2) G_THROW("(JB2RecordEncoder) Shape is not a bilevel bitmap");
}

} // namespace

void JB2RecordEncoder::encode_direct(const GBitmap& bits) {
  check_bilevel(bits);
  if (bits.rows() == 0 || bits.columns() == 0) return;
  Bordered b(bits, 3);
  Writer w{zp, direct_ctx};
  JB2PixelContexts::walk_direct(*b, w);
}

double JB2RecordEncoder::direct_cost(const GBitmap& bits) const {
  if (bits.rows() == 0 || bits.columns() == 0) return 0;
  Bordered b(bits, 3);
  Estimator e{direct_ctx};
  JB2PixelContexts::walk_direct(*b, e);
  return e.bits;
}

void JB2RecordEncoder::encode_refinement(const GBitmap& bits, int match) {
  check_bilevel(bits);
  if (bits.rows() == 0 || bits.columns() == 0) return;
  const LibraryShape& ref = library_shape(match);
  Bordered b(bits, 2);
  Writer w{zp, refine_ctx};
  JB2PixelContexts::walk_refinement(
      *b, *ref.bits, JB2PixelContexts::centre_offset(bits.columns(), ref.box.left, ref.box.right),
      JB2PixelContexts::centre_offset(bits.rows(), ref.box.bottom, ref.box.top), w);
}

double JB2RecordEncoder::refinement_cost(int match, const GBitmap& bits, double bound) const {
  if (bits.rows() == 0 || bits.columns() == 0) return 0;
  const LibraryShape& ref = library_shape(match);
  Bordered b(bits, 2);
  BoundedEstimator e{{refine_ctx}, bound};
  JB2PixelContexts::walk_refinement(
      *b, *ref.bits, JB2PixelContexts::centre_offset(bits.columns(), ref.box.left, ref.box.right),
      JB2PixelContexts::centre_offset(bits.rows(), ref.box.bottom, ref.box.top), e);
  return e.bits;
}

bool JB2RecordEncoder::refinement_pays(int match, const GBitmap& bits) const {
  const double index_bits = std::log2(library_size() + 1.0) + 2;
  const double direct = direct_cost(bits) + 8;
  // The margin keeps an estimate stopped at the bound from passing for the
  // cheaper through rounding.
  return refinement_cost(match, bits, direct - index_bits + 1e-6) + index_bits < direct;
}
