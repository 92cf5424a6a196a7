/*
 * Turns wavelet samples into 3-byte pixels in two stages: each sample is rounded to a signed byte,
 * then luminance and chrominance are mixed with shifts and additions. convert first lets the SSSE3
 * code, where it is compiled in and the processor has it, take as many whole groups of 16 pixels
 * as fit, and passes the number done to the portable code, which finishes the row from there. One
 * row can thus go through both, so a change to the arithmetic of either must be matched in the
 * other or a seam would show.
 */
#include "codec/IWColorRow.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define IW_COLOR_ROW_SSSE3 1
#endif

namespace iw_color_row {

namespace {

// A reconstructed sample as a signed byte: (v + 32) >> 6 clamped to
// [-128, 127]. ((v >> 1) + 16) >> 5 is the same value and stays within 16
// bits, as the vector code needs.
inline int sample_byte(int v) {
  return std::clamp((v + 32) >> 6, -128, 127);
}

inline unsigned char clamp255(int v) {
  return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

template <int R, int G, int B>
void portable_pixels(const Samples& row, int from, int n, unsigned char* out) {
  const short* l = row.luma;
  out += 3 * from;
  if (!row.cb) {
    for (int x = from; x < n; x++, out += 3) {
      // Gray runs opposite to the sample: -128 gives 255 and 127 gives 0, so the result fits a
      // byte without a clamp.
      const unsigned char v = static_cast<unsigned char>(127 - sample_byte(l[x]));
      out[R] = out[G] = out[B] = v;
    }
    return;
  }
  const int shift = row.half_chroma ? 1 : 0;
  for (int x = from; x < n; x++, out += 3) {
    const int yy = sample_byte(l[x]);
    const int b = sample_byte(row.cb[x >> shift]);
    const int r = sample_byte(row.cr[x >> shift]);
    // With yy = 0, b = 40 and r = -20: t1 = 10, t2 = -30 and t3 = 118, so red is 98, green 133 and
    // blue 198. The shifts round negative values down, as the vector shifts do.
    const int t1 = b >> 2;
    const int t2 = r + (r >> 1);
    const int t3 = yy + 128 - t1;
    out[R] = clamp255(yy + 128 + t2);
    out[G] = clamp255(t3 - (t2 >> 1));
    out[B] = clamp255(t3 + 2 * b);
  }
}

void portable(const Samples& row, int from, int n, unsigned char* out, Order order) {
  if (order == Order::rgb)
    portable_pixels<0, 1, 2>(row, from, n, out);
  else
    portable_pixels<2, 1, 0>(row, from, n, out);
}

#ifdef IW_COLOR_ROW_SSSE3

// Byte k of the 48 bytes of 16 pixels comes from byte k / 3 of component
// k % 3: the shuffle masks that pick, for each 16-byte third of the output,
// the bytes of one component (-128 leaves a zero).
struct InterleaveMasks {
  alignas(16) signed char mask[3][3][16]; // [third][component][byte]
  constexpr InterleaveMasks() : mask{} {
    for (int third = 0; third < 3; third++)
      for (int c = 0; c < 3; c++)
        for (int i = 0; i < 16; i++) {
          const int k = 16 * third + i;
          // Output byte k = 17 is byte 1 of the second third: 17 % 3 = 2 and 17 / 3 = 5, so it
          // takes byte 5 of component 2.
          mask[third][c][i] = static_cast<signed char>(k % 3 == c ? k / 3 : -128);
        }
  }
};
constexpr InterleaveMasks interleave_masks;

__attribute__((target("ssse3"))) inline __m128i sample_bytes(__m128i v) {
  // v = 100 gives 50 + 16 = 66 and 66 >> 5 = 2, as (100 + 32) >> 6 does; adding 32 first would
  // overflow for v near 32767.
  v = _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(v, 1), _mm_set1_epi16(16)), 5);
  return _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(127)), _mm_set1_epi16(-128));
}

__attribute__((target("ssse3"))) inline __m128i load(const short* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline void store_pixels(__m128i c0, __m128i c1, __m128i c2,
                                                          unsigned char* out) {
  const auto& m = interleave_masks.mask;
  for (int third = 0; third < 3; third++) {
    const __m128i* mask = reinterpret_cast<const __m128i*>(m[third]);
    // Each output byte is picked by one of the three masks and zeroed by the other two, so OR
    // merges them.
    const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(c0, _mm_load_si128(mask)),
                                                    _mm_shuffle_epi8(c1, _mm_load_si128(mask + 1))),
                                       _mm_shuffle_epi8(c2, _mm_load_si128(mask + 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * third), bytes);
  }
}

// Red, green and blue of 8 pixels from their signed-byte samples.
struct Colors8 {
  __m128i r, g, b;
};
__attribute__((target("ssse3"))) inline Colors8 colors(__m128i y, __m128i b, __m128i r) {
  // The inputs lie in [-128, 127], so the sums stay within a few hundred and cannot overflow 16
  // bits.
  const __m128i t1 = _mm_srai_epi16(b, 2);
  const __m128i t2 = _mm_add_epi16(r, _mm_srai_epi16(r, 1));
  const __m128i y128 = _mm_add_epi16(y, _mm_set1_epi16(128));
  const __m128i t3 = _mm_sub_epi16(y128, t1);
  return {_mm_add_epi16(y128, t2), _mm_sub_epi16(t3, _mm_srai_epi16(t2, 1)),
          _mm_add_epi16(t3, _mm_add_epi16(b, b))};
}

// The pixels [0, n - n % 16) of the row; returns how many were written.
__attribute__((target("ssse3"))) int ssse3_pixels(const Samples& row, int n, unsigned char* out,
                                                  Order order) {
  // Rounds down to a multiple of 16: n = 37 gives 32 and leaves 5 pixels to the portable code.
  const int done = n & ~15;
  const short* l = row.luma;
  for (int x = 0; x < done; x += 16, out += 48) {
    const __m128i y0 = sample_bytes(load(l + x)), y1 = sample_bytes(load(l + x + 8));
    if (!row.cb) {
      const __m128i top = _mm_set1_epi16(127);
      const __m128i v = _mm_packus_epi16(_mm_sub_epi16(top, y0), _mm_sub_epi16(top, y1));
      store_pixels(v, v, v, out);
      continue;
    }
    __m128i b0, b1, r0, r1;
    if (row.half_chroma) {
      // Eight chrominance samples serve 16 pixels. Unpacking a register with itself doubles each
      // one: the low half becomes samples 0, 0, 1, 1, 2, 2, 3, 3.
      const __m128i b = sample_bytes(load(row.cb + x / 2));
      const __m128i r = sample_bytes(load(row.cr + x / 2));
      b0 = _mm_unpacklo_epi16(b, b);
      b1 = _mm_unpackhi_epi16(b, b);
      r0 = _mm_unpacklo_epi16(r, r);
      r1 = _mm_unpackhi_epi16(r, r);
    } else {
      b0 = sample_bytes(load(row.cb + x));
      b1 = sample_bytes(load(row.cb + x + 8));
      r0 = sample_bytes(load(row.cr + x));
      r1 = sample_bytes(load(row.cr + x + 8));
    }
    const Colors8 lo = colors(y0, b0, r0), hi = colors(y1, b1, r1);
    // packus clamps to [0, 255] as the portable code does.
    const __m128i red = _mm_packus_epi16(lo.r, hi.r);
    const __m128i green = _mm_packus_epi16(lo.g, hi.g);
    const __m128i blue = _mm_packus_epi16(lo.b, hi.b);
    if (order == Order::rgb)
      store_pixels(red, green, blue, out);
    else
      store_pixels(blue, green, red, out);
  }
  return done;
}

bool has_ssse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

#endif

} // namespace

void convert(const Samples& row, int n, unsigned char* out, Order order) {
  int from = 0;
#ifdef IW_COLOR_ROW_SSSE3
  if (has_ssse3()) from = ssse3_pixels(row, n, out, order);
#endif
  portable(row, from, n, out, order);
}

void convert_portable(const Samples& row, int n, unsigned char* out, Order order) {
  portable(row, 0, n, out, order);
}

} // namespace iw_color_row
