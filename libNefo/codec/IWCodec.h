// The slice decoder of one wavelet image component.
#pragma once

#include "codec/ZPCodec.h"

class IWMap;
struct IWBlock;

class IWCodec {
public:
  explicit IWCodec(IWMap& map);

  // Decodes the next slice (one band at one bit-plane) into the map. Returns
  // 0 when the component has nothing more to decode.
  int code_slice(ZPCodec& zp);

  int get_current_band() const { return current_band; }
  int get_current_plane() const { return current_plane; }

  // Coefficient and bucket states.
  enum { INACTIVE = 1, ACTIVE = 2, NEW = 4, PENDING = 8 };

private:
  // Whether the current band has anything to code at this plane; prepares
  // the coefficient flags of band 0.
  bool is_coded_slice();
  void decode_buckets(ZPCodec& zp, int band, int block, int first, int count);
  // Halves every threshold; false when all of them became 0.
  bool halve_thresholds();

  IWMap& map;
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
