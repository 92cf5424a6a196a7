#include "codec/IWCodec.h"

#include "codec/IWBands.h"
#include "codec/IWMap.h"

#include <cstring>

namespace {

using IWBands::INITIAL_THRESHOLDS;
constexpr const int* BAND_FIRST = IWBands::FIRST;
constexpr const int* BAND_COUNT = IWBands::COUNT;

} // namespace

IWCodec::IWCodec(IWMap& m) : map(m) {
  for (int i = 0; i < 4; i++) band0_thresholds[i] = INITIAL_THRESHOLDS[i];
  for (int i = 4; i < 8; i++) band0_thresholds[i] = INITIAL_THRESHOLDS[4];
  for (int i = 8; i < 12; i++) band0_thresholds[i] = INITIAL_THRESHOLDS[5];
  for (int i = 12; i < 16; i++) band0_thresholds[i] = INITIAL_THRESHOLDS[6];
  band_thresholds[0] = 0;
  for (int b = 1; b < 10; b++) band_thresholds[b] = INITIAL_THRESHOLDS[b + 6];
  while (band0_thresholds[0] > 0x7FFF) halve_thresholds();
  std::memset(coefficient_flags, 0, sizeof coefficient_flags);
  std::memset(bucket_flags, 0, sizeof bucket_flags);
  std::memset(ctx_new_coefficient, 0, sizeof ctx_new_coefficient);
  std::memset(ctx_bucket, 0, sizeof ctx_bucket);
}

bool IWCodec::halve_thresholds() {
  bool any = false;
  for (int& t : band0_thresholds) {
    t = (t + 1) >> 1;
    any = any || t != 0;
  }
  for (int& t : band_thresholds) {
    t = (t + 1) >> 1;
    any = any || t != 0;
  }
  return any;
}

bool IWCodec::is_coded_slice() {
  if (current_band == 0) {
    bool coded = false;
    for (int i = 0; i < 16; i++) {
      const int t = band0_thresholds[i];
      if (t > 0 && t < 0x8000) {
        coefficient_flags[i] = 0;
        coded = true;
      } else {
        coefficient_flags[i] = INACTIVE;
      }
    }
    return coded;
  }
  const int t = band_thresholds[current_band];
  if (!(t > 0 && t < 0x8000)) return false;
  std::memset(coefficient_flags, 0, 16 * BAND_COUNT[current_band]);
  return true;
}

int IWCodec::code_slice(ZPCodec& zp) {
  if (current_plane < 0) return 0;
  if (is_coded_slice()) {
    const int first = BAND_FIRST[current_band], count = BAND_COUNT[current_band];
    const int nblocks = map.get_block_count();
    for (int b = 0; b < nblocks; b++) decode_buckets(zp, current_band, b, first, count);
  }
  current_band += 1;
  if (current_band <= 9) return 1;
  current_band = 0;
  current_plane += 1;
  if (!halve_thresholds()) {
    current_plane = -1;
    return 0;
  }
  return 1;
}

void IWCodec::decode_buckets(ZPCodec& zp, int band, int b, int first, int count) {
  IWBlock& block = map.get_blocks()[b];
  const int thres = band_thresholds[band];

  // 1. States of the band's coefficients before this slice.
  int block_flags = 0;
  for (int j = 0; j < count; j++) {
    const short* bucket = block.bucket(first + j);
    int bflags = 0;
    if (bucket) {
      unsigned char* cf = coefficient_flags + 16 * j;
      for (int i = 0; i < 16; i++) {
        int f;
        if (cf[i] & INACTIVE)
          f = INACTIVE;
        else
          f = bucket[i] ? ACTIVE : PENDING;
        cf[i] = static_cast<unsigned char>(f);
        bflags |= f;
      }
    } else {
      bflags = PENDING;
    }
    bucket_flags[j] = static_cast<unsigned char>(bflags);
    block_flags |= bflags;
  }

  // 2. Does the block get new coefficients in this band?
  if (count < 16 || (block_flags & ACTIVE)) {
    block_flags |= NEW;
  } else if (block_flags & PENDING) {
    if (zp.decode_bit(ctx_any_new)) block_flags |= NEW;
  }

  if (block_flags & NEW) {
    // 3. Which buckets get new coefficients.
    for (int j = 0; j < count; j++) {
      if (!(bucket_flags[j] & PENDING)) continue;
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
      if (zp.decode_bit(ctx_bucket[band][parent])) bucket_flags[j] |= NEW;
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
        if (zp.decode_bit(ctx_new_coefficient[ctx])) {
          cf[i] |= NEW;
          const int t = band == 0 ? band0_thresholds[i] : thres;
          const int h = (t + 1) >> 1;
          const int value = t + h - (h >> 2);
          bucket[i] = static_cast<short>(zp.decode_raw() ? -value : value);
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
      unsigned char* cf = coefficient_flags + 16 * j;
      short* bucket = block.bucket(first + j);
      for (int i = 0; i < 16; i++) {
        if (!(cf[i] & ACTIVE)) continue;
        const int t = band == 0 ? band0_thresholds[i] : thres;
        const int c = bucket[i];
        int m = c < 0 ? -c : c;
        if (m <= 3 * t) {
          m += t >> 2;
          if (zp.decode_bit(ctx_refine))
            m += (t + 1) >> 1;
          else
            m -= t >> 1;
        } else {
          if (zp.decode_raw())
            m += (t + 1) >> 1;
          else
            m -= t >> 1;
        }
        bucket[i] = static_cast<short>(c > 0 ? m : -m);
      }
    }
  }
}
