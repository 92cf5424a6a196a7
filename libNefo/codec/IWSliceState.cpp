/*
 * Tracks the position of one wavelet component in its sequence of slices and the state each slice
 * is coded from. A slice is one band at one bit-plane; is_coded_slice prepares the shared
 * coefficient flags once for it, then classify_buckets refreshes them for each block before
 * code_buckets uses them.
 */
#include "codec/IWSliceState.h"

#include <cstring>

IWSliceState::IWSliceState(IWMap& m) : map(m) {
  const int* T = IWBands::INITIAL_THRESHOLDS;
  for (int i = 0; i < 4; i++) band0_thresholds[i] = T[i];
  // From here four neighbouring coefficients share a threshold: 4 to 7 take T[4], 8 to 11 T[5] and
  // 12 to 15 T[6]. Bands 1 to 9 have one each, T[7] to T[15].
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

bool IWSliceState::halve_thresholds() {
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

bool IWSliceState::is_coded_slice() {
  if (current_band == 0) {
    bool coded = false;
    for (int i = 0; i < 16; i++) {
      const int t = band0_thresholds[i];
      // A threshold of 0x8000 or more is too large for this plane: 0x8000 itself is skipped now
      // and coded once halved to 0x4000.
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

int IWSliceState::next_slice() {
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

int IWSliceState::classify_buckets(const IWBlock& block, int first, int count) {
  // A band lies within one group of buckets: when the block has none of
  // that group yet (most blocks in the fine bands of early slices), all its
  // buckets are pending.
  short* const* group = block.groups[first >> 4];
  if (!group) {
    std::memset(bucket_flags, PENDING, sizeof bucket_flags); // count <= 16
    return PENDING;
  }
  int block_flags = 0;
  for (int j = 0; j < count; j++) {
    const short* bucket = group[(first + j) & 15];
    int bflags = 0;
    if (bucket) {
      unsigned char* cf = coefficient_flags + 16 * j;
      for (int i = 0; i < 16; i++) {
        // Branch-free so that the loop vectorises.
        const int inactive = cf[i] & INACTIVE;
        const int f = inactive ? INACTIVE : (bucket[i] ? ACTIVE : PENDING);
        cf[i] = static_cast<unsigned char>(f);
        bflags |= f;
      }
    } else {
      // The coefficient flags still describe an earlier block here; code_buckets resets them when
      // it creates the bucket.
      bflags = PENDING;
    }
    bucket_flags[j] = static_cast<unsigned char>(bflags);
    block_flags |= bflags;
  }
  return block_flags;
}
