// The slice encoder of one wavelet image component: the mirror of the
// decoder's IWCodec. It walks the same bands, bit-planes, thresholds and
// coefficient states, and codes the decisions the decoder will read back
// from the true coefficients of the component.
#pragma once

#include "codec/IWSliceState.h"
#include "codec/ZPCodec.h"

#include <vector>

class IWComponentEncoder : public IWSliceState {
public:
  // `coded` is the map the decoder would hold (empty at the start; it grows
  // as slices are coded); `coefficients` are the true ones, 1024 per block in
  // coefficient order (IWForwardTransform::block_coefficients).
  IWComponentEncoder(IWMap& coded, std::vector<short> coefficients);

  // Codes the next slice (one band at one bit-plane). Returns 0 when the
  // component has nothing more to code, like IWCodec::code_slice.
  int encode_slice(ZPCodec& zp);

  // From now on, blocks `first_held` and above take no new coefficients (a
  // budget cut inside a slice; the decoder follows, as every decision is
  // coded). -1 lifts the limit.
  void hold_blocks_from(int first_held) { held_from = first_held; }

private:
  struct SliceWriter;

  // Whether pending bucket j (of the current band, first bucket `first`, in
  // block b) holds a coefficient that becomes non-zero in this slice. A
  // missing bucket's coefficients are pending unless inactive.
  bool bucket_gets_new(int b, int first, int j) const;

  std::vector<short> source;
  int held_from = -1;
};
