#include "iw44/IWComponentEncoder.h"

#include "codec/IWBands.h"
#include "codec/IWMap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

IWComponentEncoder::IWComponentEncoder(IWMap& coded, std::vector<short> coefficients)
    : map(coded), source(std::move(coefficients)) {
  source.resize(static_cast<size_t>(map.get_block_count()) * 1024, 0);
  const int* T = IWBands::INITIAL_THRESHOLDS;
  for (int i = 0; i < 4; i++) band0_thresholds[i] = T[i];
  for (int i = 4; i < 8; i++) band0_thresholds[i] = T[4];
  for (int i = 8; i < 12; i++) band0_thresholds[i] = T[5];
  for (int i = 12; i < 16; i++) band0_thresholds[i] = T[6];
  band_thresholds[0] = 0;
  for (int b = 1; b < 10; b++) band_thresholds[b] = T[b + 6];
  while (band0_thresholds[0] > 0x7FFF) halve_thresholds();
  std::memset(coefficient_flags, 0, sizeof coefficient_flags);
  std::memset(bucket_flags, 0, sizeof bucket_flags);
  std::memset(ctx_new_coefficient, 0, sizeof ctx_new_coefficient);
  std::memset(ctx_bucket, 0, sizeof ctx_bucket);
}

bool IWComponentEncoder::halve_thresholds() {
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

bool IWComponentEncoder::is_coded_slice() {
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
  std::memset(coefficient_flags, 0, 16 * IWBands::COUNT[current_band]);
  return true;
}

int IWComponentEncoder::encode_slice(ZPCodec& zp) {
  if (current_plane < 0) return 0;
  if (is_coded_slice()) {
    const int first = IWBands::FIRST[current_band], count = IWBands::COUNT[current_band];
    const int nblocks = map.get_block_count();
    for (int b = 0; b < nblocks; b++) encode_buckets(zp, current_band, b, first, count);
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

bool IWComponentEncoder::is_significant(int b, int bucket, int i, int band) const {
  const int t = band == 0 ? band0_thresholds[i] : band_thresholds[band];
  const int c = source[static_cast<size_t>(b) * 1024 + 16 * bucket + i];
  return std::abs(c) >= t;
}

// Every step below is the decoder's decode_buckets with each decoded bit
// replaced by the bit the true coefficients call for; the coded map changes
// exactly as the decoder's will.
void IWComponentEncoder::encode_buckets(ZPCodec& zp, int band, int b, int first, int count) {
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

  // Which pending buckets hold a coefficient that becomes non-zero now. A
  // missing bucket's coefficients are pending unless inactive.
  bool bucket_gets_new[16] = {};
  bool any_new = false;
  for (int j = 0; j < count; j++) {
    if (!(bucket_flags[j] & PENDING)) continue;
    const bool exists = block.bucket(first + j) != nullptr;
    const unsigned char* cf = coefficient_flags + 16 * j;
    for (int i = 0; i < 16; i++) {
      const bool pending = exists ? (cf[i] & PENDING) != 0 : !(cf[i] & INACTIVE);
      if (pending && is_significant(b, first + j, i, band)) {
        bucket_gets_new[j] = true;
        any_new = true;
        break;
      }
    }
  }

  // 2. Does the block get new coefficients in this band?
  if (count < 16 || (block_flags & ACTIVE)) {
    block_flags |= NEW;
  } else if (block_flags & PENDING) {
    zp.encode_bit(any_new ? 1 : 0, ctx_any_new);
    if (any_new) block_flags |= NEW;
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
      zp.encode_bit(bucket_gets_new[j] ? 1 : 0, ctx_bucket[band][parent]);
      if (bucket_gets_new[j]) bucket_flags[j] |= NEW;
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
      const short* src = source.data() + static_cast<size_t>(b) * 1024 + 16 * (first + j);
      int pending = 0;
      for (int i = 0; i < 16; i++)
        if (cf[i] & PENDING) pending += 1;
      const int active_ctx = (bucket_flags[j] & ACTIVE) ? 8 : 0;
      for (int i = 0; i < 16; i++) {
        if (!(cf[i] & PENDING)) continue;
        const int ctx = (pending < 7 ? pending : 7) + active_ctx;
        const int t = band == 0 ? band0_thresholds[i] : thres;
        const bool significant = std::abs(static_cast<int>(src[i])) >= t;
        zp.encode_bit(significant ? 1 : 0, ctx_new_coefficient[ctx]);
        if (significant) {
          cf[i] |= NEW;
          const int h = (t + 1) >> 1;
          const int value = t + h - (h >> 2);
          const bool negative = src[i] < 0;
          zp.encode_raw(negative ? 1 : 0);
          bucket[i] = static_cast<short>(negative ? -value : value);
        }
        if (cf[i] & NEW)
          pending = 0;
        else if (pending > 0)
          pending -= 1;
      }
    }
  }

  // 5. Refinement of the coefficients that were already non-zero: the bit
  // that brings the coded magnitude closer to the true one.
  if (block_flags & ACTIVE) {
    for (int j = 0; j < count; j++) {
      if (!(bucket_flags[j] & ACTIVE)) continue;
      unsigned char* cf = coefficient_flags + 16 * j;
      short* bucket = block.bucket(first + j);
      const short* src = source.data() + static_cast<size_t>(b) * 1024 + 16 * (first + j);
      for (int i = 0; i < 16; i++) {
        if (!(cf[i] & ACTIVE)) continue;
        const int t = band == 0 ? band0_thresholds[i] : thres;
        const int c = bucket[i];
        const int target = std::abs(static_cast<int>(src[i]));
        int m = c < 0 ? -c : c;
        const bool small = m <= 3 * t;
        if (small) m += t >> 2;
        const int up = m + ((t + 1) >> 1), down = m - (t >> 1);
        const int bit = std::abs(target - up) <= std::abs(target - down) ? 1 : 0;
        if (small)
          zp.encode_bit(bit, ctx_refine);
        else
          zp.encode_raw(bit);
        m = bit ? up : down;
        bucket[i] = static_cast<short>(c > 0 ? m : -m);
      }
    }
  }
}
