// The slice encoder of one wavelet image component: the mirror of the
// decoder's IWCodec. It walks the same bands, bit-planes, thresholds and
// coefficient states, and codes the decisions the decoder will read back
// from the true coefficients of the component.
#pragma once

#include "codec/ZPCodec.h"

#include <vector>

class IWMap;

class IWComponentEncoder {
public:
  // `coded` is the map the decoder would hold (empty at the start; it grows
  // as slices are coded); `coefficients` are the true ones, 1024 per block in
  // coefficient order (IWForwardTransform::block_coefficients).
  IWComponentEncoder(IWMap& coded, std::vector<short> coefficients);

  // Codes the next slice (one band at one bit-plane). Returns 0 when the
  // component has nothing more to code, like IWCodec::code_slice.
  int encode_slice(ZPCodec& zp);

  int get_current_band() const { return current_band; }
  int get_current_plane() const { return current_plane; }

  enum { INACTIVE = 1, ACTIVE = 2, NEW = 4, PENDING = 8 };

private:
  bool is_coded_slice();
  void encode_buckets(ZPCodec& zp, int band, int block, int first, int count);
  bool halve_thresholds();
  // Whether coefficient i of bucket j (of the current band in block b) has a
  // magnitude at or above its threshold.
  bool is_significant(int b, int bucket, int i, int band) const;

  IWMap& map;
  std::vector<short> source;
  int current_band = 0;
  int current_plane = 1;
  int band0_thresholds[16];
  int band_thresholds[10];
  unsigned char coefficient_flags[256];
  unsigned char bucket_flags[16];
  ZPContext ctx_new_coefficient[16];
  ZPContext ctx_bucket[10][8];
  ZPContext ctx_refine = 0;
  ZPContext ctx_any_new = 0;
};
