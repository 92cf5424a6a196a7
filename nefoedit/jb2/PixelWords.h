// Eight pixels of a byte-per-pixel bitmap row read as one 64-bit word, for
// the scans that pass over white (zero) stretches and compare rows quickly.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace PixelWords {

inline uint64_t load(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Each byte of v as 1 when it is non-zero, else 0.
inline uint64_t ink_bytes(uint64_t v) {
  v |= v >> 4;
  v |= v >> 2;
  v |= v >> 1;
  return v & 0x0101010101010101ULL;
}

// Number of ones in a word of ink_bytes (bytes 0 or 1), without relying on
// a population-count instruction.
inline int count_ink_bytes(uint64_t bytes) {
  return static_cast<int>((bytes * 0x0101010101010101ULL) >> 56);
}

// Index (0..7) of the first pixel in memory order of a non-zero word.
inline int first_nonzero(uint64_t v) {
  return (std::endian::native == std::endian::little ? std::countr_zero(v) : std::countl_zero(v)) /
         8;
}

} // namespace PixelWords
