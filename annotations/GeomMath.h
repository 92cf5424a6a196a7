// Wide integer helpers for the shape geometry: coordinates are 32-bit, but
// their differences need 33 bits and products of differences 66, so cross
// products are exact in 128 bits and sums saturate at the 32-bit limits.
#pragma once
#include <climits>
#include <cstdint>

using geom_wide = __int128;

inline int sat32(long long v) {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

inline int sat_add(int a, long long b) {
  return sat32(static_cast<long long>(a) + b);
}

inline int sign_of(geom_wide v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Truncates toward zero and saturates (a NaN gives 0).
inline int sat_from_double(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}
