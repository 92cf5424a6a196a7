/*
 * Row helpers for the context walks: white_stretch finds how far a direct-coding context stays
 * white, and fill_shifted lays out an aligned reference row with zero margins for refinement.
 */
#include "codec/JB2PixelContexts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace JB2PixelContexts {

namespace {

uint64_t load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

} // namespace

int white_stretch(const unsigned char* up0, const unsigned char* up1, const unsigned char* up2,
                  int x, int end) {
  int i = x;
  // Eight pixels at a time while whole words stay within the rows.
  for (; i + 8 <= end; i += 8) {
    const uint64_t ink = load8(up0 + i) | load8(up1 + i + 2) | load8(up2 + i + 1);
    if (ink) {
      // The first pixel is the lowest byte on little-endian machines and the highest on big-endian
      // ones. A 1 in the third byte gives 16 or 23 zeros, and either divided by 8 means 2 white
      // pixels.
      const int zeros = std::endian::native == std::endian::little ? std::countr_zero(ink)
                                                                   : std::countl_zero(ink);
      return i + zeros / 8 - x;
    }
  }
  while (i < end && !(up0[i] | up1[i + 2] | up2[i + 1])) ++i;
  return i - x;
}

void fill_shifted(const GBitmap& ref, int r, int shift, int width, unsigned char* out) {
  std::memset(out - 2, 0, static_cast<size_t>(width) + 4);
  if (r < 0 || r >= ref.rows()) return;
  long long from = std::max<long long>(-2, -static_cast<long long>(shift));
  long long to = std::min<long long>(width + 2, static_cast<long long>(ref.columns()) - shift);
  // Without this exit a negative length would become a huge size_t. With shift -1, width 6 and 4
  // reference columns, from is 1 and to is 5.
  if (from >= to) return;
  const unsigned char* row = ref[r];
  std::memcpy(out + from, row + from + shift, static_cast<size_t>(to - from));
}

} // namespace JB2PixelContexts
