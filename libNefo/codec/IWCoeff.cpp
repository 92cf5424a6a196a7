#include "codec/IWCoeff.h"

#include "codec/VectorClones.h"
#include "core/GException.h"

#include <algorithm>
#include <vector>

// Every lifting step reads only samples of the other parity, so a step may
// update its samples in any order (and many columns at once) with the same
// result as the one-dimensional filter.

namespace {

constexpr int PAD = 3;

// The lift on n ints at x[0..n-1], with x[-3..-1] and x[n..n+2] zero.
// Values are truncated to 16 bits after each step, as stored.
void lift_samples(int* x, int n) {
  for (int k = 0; k < n; k += 2)
    x[k] =
        static_cast<short>(x[k] - ((9 * (x[k - 1] + x[k + 1]) - (x[k - 3] + x[k + 3]) + 16) >> 5));
  if (n < 2) return;
  if (2 < n)
    x[1] = static_cast<short>(x[1] + ((x[0] + x[2] + 1) >> 1));
  else
    x[1] = static_cast<short>(x[1] + x[0]);
  int k = 3;
  for (; k + 3 < n; k += 2)
    x[k] =
        static_cast<short>(x[k] + ((9 * (x[k - 1] + x[k + 1]) - (x[k - 3] + x[k + 3]) + 8) >> 4));
  if (k + 1 < n) {
    x[k] = static_cast<short>(x[k] + ((x[k - 1] + x[k + 1] + 1) >> 1));
    k += 2;
    if (k < n) x[k] = static_cast<short>(x[k] + x[k - 1]);
  }
}

inline int count_samples(int size, int s) {
  return size <= 0 ? 0 : (size + s - 1) / s;
}

} // namespace

void IWCoeff::backward_filter(short* p, int begin, int end, int z, int step) {
  if (z < begin || z > end || step < 1)
    G_THROW("(_IWCoeff::backward_filter) Out of bounds [b<=z<=e]");
  const int n = count_samples(end - z, step);
  if (n <= 0) return;
  std::vector<int> buf(static_cast<size_t>(n) + 2 * PAD, 0);
  int* x = buf.data() + PAD;
  for (int k = 0; k < n; k++) x[k] = p[z + k * step];
  lift_samples(x, n);
  for (int k = 0; k < n; k++) p[z + k * step] = static_cast<short>(x[k]);
}

namespace {

// The lift in place on the n samples p[0], p[step], ...: the samples near
// the ends read zeros beyond them, the others need no bounds checks.
template <int S> void lift_in_place(short* p, int n, int s) {
  const long step = S ? S : s;
  auto at = [&](int k) -> int { return (k < 0 || k >= n) ? 0 : p[k * step]; };
  int k = 0;
  for (; k < n && k < 3; k += 2)
    p[k * step] = static_cast<short>(
        p[k * step] - ((9 * (at(k - 1) + at(k + 1)) - (at(k - 3) + at(k + 3)) + 16) >> 5));
  for (; k + 3 < n; k += 2) {
    short* q = p + k * step;
    q[0] = static_cast<short>(
        q[0] - ((9 * (q[-step] + q[step]) - (q[-3 * step] + q[3 * step]) + 16) >> 5));
  }
  for (; k < n; k += 2)
    p[k * step] = static_cast<short>(
        p[k * step] - ((9 * (at(k - 1) + at(k + 1)) - (at(k - 3) + at(k + 3)) + 16) >> 5));
  if (n < 2) return;
  if (2 < n)
    p[step] = static_cast<short>(p[step] + ((p[0] + p[2 * step] + 1) >> 1));
  else
    p[step] = static_cast<short>(p[step] + p[0]);
  k = 3;
  for (; k + 3 < n; k += 2) {
    short* q = p + k * step;
    q[0] = static_cast<short>(q[0] +
                              ((9 * (q[-step] + q[step]) - (q[-3 * step] + q[3 * step]) + 8) >> 4));
  }
  if (k + 1 < n) {
    short* q = p + k * step;
    q[0] = static_cast<short>(q[0] + ((q[-step] + q[step] + 1) >> 1));
    if (k + 2 < n) q[2 * step] = static_cast<short>(q[2 * step] + q[step]);
  }
}

// The lift of a row of adjacent samples, on its even and odd samples split
// into two arrays with two zeros on each side (`even` and `odd` hold n / 2 +
// 5 samples): each step then reads one array and writes the other, in loops
// that vectorise.
VECTOR_CLONES void lift_split_row(short* row, int n, short* even, short* odd) {
  constexpr int PAD2 = 2;
  const int ne = (n + 1) / 2, no = n / 2;
  short* e = even + PAD2;
  short* o = odd + PAD2;
  // Only the pads need zeros: the samples overwrite the rest.
  e[-2] = e[-1] = e[ne] = e[ne + 1] = 0;
  o[-2] = o[-1] = o[no] = o[no + 1] = 0;
  for (int j = 0; j < no; j++) {
    e[j] = row[2 * j];
    o[j] = row[2 * j + 1];
  }
  if (ne > no) e[no] = row[2 * no];
  // x[2j] -= (9 (x[2j-1] + x[2j+1]) - (x[2j-3] + x[2j+3]) + 16) >> 5
  for (int j = 0; j < ne; j++)
    e[j] = static_cast<short>(e[j] - ((9 * (o[j - 1] + o[j]) - (o[j - 2] + o[j + 1]) + 16) >> 5));
  if (n >= 2) {
    // x[1], then x[2j+1] for 2j+4 < n, then the last one or two.
    if (2 < n)
      o[0] = static_cast<short>(o[0] + ((e[0] + e[1] + 1) >> 1));
    else
      o[0] = static_cast<short>(o[0] + e[0]);
    int j = 1;
    const int full = n >= 4 ? (n - 4 + 1) / 2 : 0; // j < full: 2j + 4 < n
    for (; j < full; j++)
      o[j] = static_cast<short>(o[j] + ((9 * (e[j] + e[j + 1]) - (e[j - 1] + e[j + 2]) + 8) >> 4));
    j = std::max(j, 1);
    const int k = 2 * j + 1;
    if (k + 1 < n) {
      o[j] = static_cast<short>(o[j] + ((e[j] + e[j + 1] + 1) >> 1));
      if (k + 2 < n) o[j + 1] = static_cast<short>(o[j + 1] + e[j + 1]);
    }
  }
  for (int j = 0; j < no; j++) {
    row[2 * j] = e[j];
    row[2 * j + 1] = o[j];
  }
  if (ne > no) row[2 * no] = e[no];
}

} // namespace

void IWCoeff::lift_rows(short* p, int w, int h, int rowsize, int s) {
  const int n = count_samples(w, s);
  if (n <= 0) return;
  std::vector<short> split;
  if (s == 1) split.resize(2 * (static_cast<size_t>(n) / 2 + 5));
  for (int y = 0; y < h; y += s) {
    short* row = p + static_cast<long>(y) * rowsize;
    if (s == 1)
      lift_split_row(row, n, split.data(), split.data() + split.size() / 2);
    else
      lift_in_place<0>(row, n, s);
  }
}

namespace {

// dst[x] += or -= (taps) for x = 0, s, 2s, ... < w; rows that do not exist
// are passed as `zero`.
template <int S>
[[gnu::always_inline]] inline void even_step(short* dst, const short* a, const short* b,
                                             const short* c, const short* d, int w, int s) {
  const int step = S ? S : s;
  for (int x = 0; x < w; x += step)
    dst[x] = static_cast<short>(dst[x] - ((9 * (a[x] + b[x]) - (c[x] + d[x]) + 16) >> 5));
}

template <int S>
[[gnu::always_inline]] inline void odd_step4(short* dst, const short* a, const short* b,
                                             const short* c, const short* d, int w, int s) {
  const int step = S ? S : s;
  for (int x = 0; x < w; x += step)
    dst[x] = static_cast<short>(dst[x] + ((9 * (a[x] + b[x]) - (c[x] + d[x]) + 8) >> 4));
}

template <int S>
[[gnu::always_inline]] inline void odd_step2(short* dst, const short* a, const short* b, int w,
                                             int s) {
  const int step = S ? S : s;
  for (int x = 0; x < w; x += step) dst[x] = static_cast<short>(dst[x] + ((a[x] + b[x] + 1) >> 1));
}

template <int S>
[[gnu::always_inline]] inline void odd_step1(short* dst, const short* a, int w, int s) {
  const int step = S ? S : s;
  for (int x = 0; x < w; x += step) dst[x] = static_cast<short>(dst[x] + a[x]);
}

// Inlined whole into its callers, so that each instruction set's copy of
// lift_adjacent_columns has its own loops.
template <int S>
[[gnu::always_inline]] inline void lift_columns_impl(short* p, int w, int h, int rowsize, int s) {
  const int n = count_samples(h, s);
  if (n <= 0 || w <= 0) return;
  std::vector<short> zeros(static_cast<size_t>(w), 0);
  const long stride = static_cast<long>(rowsize) * s;
  auto row = [&](int k) -> short* { return (k < 0 || k >= n) ? zeros.data() : p + k * stride; };
  for (int k = 0; k < n; k += 2)
    even_step<S>(row(k), row(k - 1), row(k + 1), row(k - 3), row(k + 3), w, s);
  if (n < 2) return;
  if (2 < n)
    odd_step2<S>(row(1), row(0), row(2), w, s);
  else
    odd_step1<S>(row(1), row(0), w, s);
  int k = 3;
  for (; k + 3 < n; k += 2)
    odd_step4<S>(row(k), row(k - 1), row(k + 1), row(k - 3), row(k + 3), w, s);
  if (k + 1 < n) {
    odd_step2<S>(row(k), row(k - 1), row(k + 1), w, s);
    k += 2;
    if (k < n) odd_step1<S>(row(k), row(k - 1), w, s);
  }
}

VECTOR_CLONES void lift_adjacent_columns(short* p, int w, int h, int rowsize) {
  lift_columns_impl<1>(p, w, h, rowsize, 1);
}

} // namespace

void IWCoeff::lift_columns(short* p, int w, int h, int rowsize, int s) {
  if (s == 1)
    lift_adjacent_columns(p, w, h, rowsize);
  else
    lift_columns_impl<0>(p, w, h, rowsize, s);
}

namespace {

// Copies the samples at multiples of s of the area at p into the cw x ch
// array at lattice, or back. S is s when known at compile time (2, the
// largest lattice), else 0.
template <int S>
[[gnu::always_inline]] inline void copy_lattice(short* p, int rowsize, int s, short* lattice,
                                                int cw, int ch, bool gather) {
  const long step = S ? S : s;
  for (int y = 0; y < ch; y++) {
    short* row = p + static_cast<long>(y) * step * rowsize;
    short* compact = lattice + static_cast<long>(y) * cw;
    if (gather)
      for (int x = 0; x < cw; x++) compact[x] = row[x * step];
    else
      for (int x = 0; x < cw; x++) row[x * step] = compact[x];
  }
}

VECTOR_CLONES void copy_lattice(short* p, int rowsize, int s, short* lattice, int cw, int ch,
                                bool gather) {
  if (s == 2)
    copy_lattice<2>(p, rowsize, 2, lattice, cw, ch, gather);
  else
    copy_lattice<0>(p, rowsize, s, lattice, cw, ch, gather);
}

} // namespace

void IWCoeff::backward(short* p, int w, int h, int rowsize, int begin, int end) {
  if (end < 1) end = 1;
  // A pass at scale s reads and writes only the samples at multiples of s:
  // copied side by side (a strip of columns, or a row, at a time, so that
  // little memory is needed) they go through the vectorised code of scale 1.
  constexpr int STRIP = 32;
  std::vector<short> strip, row, split;
  for (int s = begin / 2; s >= end; s /= 2) {
    const int cw = count_samples(w, s), ch = count_samples(h, s);
    if (s == 1 || cw <= 0 || ch <= 0) {
      lift_columns(p, w, h, rowsize, s);
      lift_rows(p, w, h, rowsize, s);
      continue;
    }
    strip.resize(static_cast<size_t>(STRIP) * ch);
    for (int x0 = 0; x0 < cw; x0 += STRIP) {
      const int sw = std::min(STRIP, cw - x0);
      short* origin = p + static_cast<long>(x0) * s;
      copy_lattice(origin, rowsize, s, strip.data(), sw, ch, true);
      lift_adjacent_columns(strip.data(), sw, ch, sw);
      copy_lattice(origin, rowsize, s, strip.data(), sw, ch, false);
    }
    row.resize(static_cast<size_t>(cw));
    split.resize(2 * (static_cast<size_t>(cw) / 2 + 5));
    for (int y = 0; y < ch; y++) {
      short* origin = p + static_cast<long>(y) * s * rowsize;
      copy_lattice(origin, rowsize, s, row.data(), cw, 1, true);
      lift_split_row(row.data(), cw, split.data(), split.data() + split.size() / 2);
      copy_lattice(origin, rowsize, s, row.data(), cw, 1, false);
    }
  }
}
