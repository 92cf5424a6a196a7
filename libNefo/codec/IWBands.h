// The band layout and the initial quantisation thresholds of the wavelet
// codec, shared by the slice decoder and the slice encoder.
#pragma once

namespace IWBands {

// First bucket and bucket count of each band 0..9.
inline constexpr int FIRST[10] = {0, 1, 2, 3, 4, 8, 12, 16, 32, 48};
inline constexpr int COUNT[10] = {1, 1, 1, 1, 4, 4, 4, 16, 16, 16};

// Thresholds before the initial halvings: entries 0..3 for the first four
// coefficients of band 0, 4..6 for its groups of four, 7..15 for bands 1..9.
inline constexpr int INITIAL_THRESHOLDS[16] = {
    0x10000, 0x20000,  0x20000,  0x40000,  0x40000,  0x40000,  0x80000,  0x80000,
    0x80000, 0x100000, 0x100000, 0x100000, 0x200000, 0x100000, 0x100000, 0x200000};

} // namespace IWBands
