// The state that the slice decoder and the slice encoder of one wavelet
// image component walk in step: the band and bit-plane of the next slice,
// the quantisation thresholds, the coefficient and bucket states and the
// coding contexts. Both sides code the same decisions in the same contexts
// and change the coded map the same way; only where each decision comes from
// differs, and that is the Coder given to code_buckets.
#pragma once

#include "codec/IWBands.h"
#include "codec/IWMap.h"
#include "codec/ZPCodec.h"

class IWSliceState {
public:
  int get_current_band() const { return current_band; }
  int get_current_plane() const { return current_plane; }

  // Coefficient and bucket states.
  enum { INACTIVE = 1, ACTIVE = 2, NEW = 4, PENDING = 8 };

protected:
  explicit IWSliceState(IWMap& map);

  // Calls code_block(b, first, count) for every block of the map when the
  // current slice (one band at one bit-plane) has anything to code, then
  // moves to the next slice. Returns 0 when the component has nothing more
  // to code.
  template <class CodeBlock> int code_slice_blocks(CodeBlock&& code_block) {
    if (current_plane < 0) return 0;
    if (is_coded_slice()) {
      const int first = IWBands::FIRST[current_band], count = IWBands::COUNT[current_band];
      const int nblocks = map.get_block_count();
      for (int b = 0; b < nblocks; b++) code_block(b, first, count);
    }
    return next_slice();
  }

  // Codes the buckets first..first+count-1 of block b in the current band.
  // Coder supplies each decision, reading it or writing it:
  //   bool any_new(ZPContext&)            - the block gets new coefficients;
  //   bool bucket_new(int j, ZPContext&)  - bucket first+j gets some;
  //   bool coefficient_new(int j, int i, ZPContext&, int threshold);
  //   bool negative(int j, int i)         - the sign of a new coefficient;
  //   bool refine_up(int j, int i, bool in_context, ZPContext&, int up,
  //                  int down)            - the refined magnitude is up
  //                                         (else down); coded in the
  //                                         context only when in_context.
  template <class Coder> void code_buckets(Coder& coder, int b, int first, int count);

  // The threshold of coefficient i of a bucket of `band` at this plane.
  int threshold(int band, int i) const {
    return band == 0 ? band0_thresholds[i] : band_thresholds[band];
  }

  IWMap& map;
  unsigned char coefficient_flags[256];
  unsigned char bucket_flags[16];

private:
  // Whether the current band has anything to code at this plane; prepares
  // the coefficient flags of band 0.
  bool is_coded_slice();
  // Moves to the next band, or to band 0 of the next plane; 0 when done.
  int next_slice();
  // Halves every threshold; false when all of them became 0.
  bool halve_thresholds();
  // States of the band's coefficients before this slice; returns the union
  // of the bucket states.
  int classify_buckets(const IWBlock& block, int first, int count);
  // The context of bucket first+j's decision, from its parent coefficients.
  static int bucket_context(const IWBlock& block, int band, int first, int j, int block_flags) {
    int parent = 0;
    if (band > 0) {
      const int p = 4 * (first + j);
      const short* pb = block.bucket(p >> 4);
      if (pb) {
        const short* c = pb + (p & 15);
        parent = (c[0] != 0) + (c[1] != 0) + (c[2] != 0);
        if (parent < 3) parent += (c[3] != 0);
      }
    }
    if (block_flags & ACTIVE) parent |= 4;
    return parent;
  }

  int current_band = 0;
  int current_plane = 1;
  int band0_thresholds[16];
  int band_thresholds[10];
  ZPContext ctx_new_coefficient[16];
  ZPContext ctx_bucket[10][8];
  ZPContext ctx_refine = 0;
  ZPContext ctx_any_new = 0;
};

template <class Coder> void IWSliceState::code_buckets(Coder& coder, int b, int first, int count) {
  IWBlock& block = map.get_blocks()[b];
  const int band = current_band;

  // 1. States of the band's coefficients before this slice.
  int block_flags = classify_buckets(block, first, count);

  // 2. Does the block get new coefficients in this band?
  if (count < 16 || (block_flags & ACTIVE)) {
    block_flags |= NEW;
  } else if (block_flags & PENDING) {
    if (coder.any_new(ctx_any_new)) block_flags |= NEW;
  }

  if (block_flags & NEW) {
    // 3. Which buckets get new coefficients.
    for (int j = 0; j < count; j++) {
      if (!(bucket_flags[j] & PENDING)) continue;
      const int ctx = bucket_context(block, band, first, j, block_flags);
      if (coder.bucket_new(j, ctx_bucket[band][ctx])) bucket_flags[j] |= NEW;
    }

    // 4. New coefficients.
    for (int j = 0; j < count; j++) {
      if (!(bucket_flags[j] & NEW)) continue;
      unsigned char* cf = coefficient_flags + 16 * j;
      short* bucket = block.bucket(first + j);
      if (!bucket) {
        bucket = map.make_bucket(b, first + j);
        for (int i = 0; i < 16; i++)
          if (!(cf[i] & INACTIVE)) cf[i] = PENDING;
      }
      int pending = 0;
      for (int i = 0; i < 16; i++)
        if (cf[i] & PENDING) pending += 1;
      const int active_ctx = (bucket_flags[j] & ACTIVE) ? 8 : 0;
      for (int i = 0; i < 16; i++) {
        if (!(cf[i] & PENDING)) continue;
        const int ctx = (pending < 7 ? pending : 7) + active_ctx;
        const int t = threshold(band, i);
        if (coder.coefficient_new(j, i, ctx_new_coefficient[ctx], t)) {
          cf[i] |= NEW;
          const int h = (t + 1) >> 1;
          const int value = t + h - (h >> 2);
          bucket[i] = static_cast<short>(coder.negative(j, i) ? -value : value);
        }
        if (cf[i] & NEW)
          pending = 0;
        else if (pending > 0)
          pending -= 1;
      }
    }
  }

  // 5. Refinement of the coefficients that were already non-zero.
  if (block_flags & ACTIVE) {
    for (int j = 0; j < count; j++) {
      if (!(bucket_flags[j] & ACTIVE)) continue;
      const unsigned char* cf = coefficient_flags + 16 * j;
      short* bucket = block.bucket(first + j);
      for (int i = 0; i < 16; i++) {
        if (!(cf[i] & ACTIVE)) continue;
        const int t = threshold(band, i);
        const int c = bucket[i];
        int m = c < 0 ? -c : c;
        const bool in_context = m <= 3 * t;
        if (in_context) m += t >> 2;
        const int up = m + ((t + 1) >> 1), down = m - (t >> 1);
        m = coder.refine_up(j, i, in_context, ctx_refine, up, down) ? up : down;
        bucket[i] = static_cast<short>(c > 0 ? m : -m);
      }
    }
  }
}
