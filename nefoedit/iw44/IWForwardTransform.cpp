/*
 * Turns a plane of samples into wavelet coefficients grouped 1024 to a block. block_coefficients
 * copies the plane, at full or half resolution, into a buffer padded to whole 32 x 32 blocks, runs
 * forward over it in place, then gathers each block in coefficient order. forward lifts the rows
 * and then the columns of a grid that gets twice as coarse each round, so one round's even samples
 * feed the next.
 */
#include "iw44/IWForwardTransform.h"

#include "codec/IWMap.h"

#include <algorithm>

namespace {

constexpr int PAD = 3;

// The forward lift on n ints at x[0..n-1], with x[-3..-1] and x[n..n+2] zero.
// Each step undoes the matching step of the decoder's lift, in reverse order.
void lift_samples(int* x, int n) {
  // Odd samples become prediction errors against even neighbours that are still unchanged. For n =
  // 8, x[1] and x[5] use two neighbours, x[3] uses four and x[7] only x[6].
  if (n >= 2) {
    if (2 < n)
      x[1] = static_cast<short>(x[1] - ((x[0] + x[2] + 1) >> 1));
    else
      x[1] = static_cast<short>(x[1] - x[0]);
    int k = 3;
    for (; k + 3 < n; k += 2)
      x[k] =
          static_cast<short>(x[k] - ((9 * (x[k - 1] + x[k + 1]) - (x[k - 3] + x[k + 3]) + 8) >> 4));
    // With exactly 4 samples the decoder leaves x[3] alone: so do we.
    if (k + 1 < n) {
      x[k] = static_cast<short>(x[k] - ((x[k - 1] + x[k + 1] + 1) >> 1));
      k += 2;
      if (k < n) x[k] = static_cast<short>(x[k] - x[k - 1]);
    }
  }
  // Must follow the odd step, whose residuals it reads. At the ends it runs into the zero padding:
  // k = 0 reads x[-3] and x[-1].
  for (int k = 0; k < n; k += 2)
    x[k] =
        static_cast<short>(x[k] + ((9 * (x[k - 1] + x[k + 1]) - (x[k - 3] + x[k + 3]) + 16) >> 5));
}

} // namespace

void IWForwardTransform::forward_filter(short* p, int n, int step) {
  if (n <= 0) return;
  std::vector<int> buf(static_cast<size_t>(n) + 2 * PAD, 0);
  int* x = buf.data() + PAD;
  for (int k = 0; k < n; k++) x[k] = p[static_cast<long>(k) * step];
  lift_samples(x, n);
  for (int k = 0; k < n; k++) p[static_cast<long>(k) * step] = static_cast<short>(x[k]);
}

void IWForwardTransform::forward(short* p, int w, int h, int rowsize, int begin, int end) {
  // A begin of 0 would stay 0 when doubled, and the loop would never end.
  if (begin < 1) begin = 1;
  std::vector<int> buf;
  for (int s = begin; s < end; s *= 2) {
    const int nx = (w + s - 1) / s, ny = (h + s - 1) / s;
    buf.assign(static_cast<size_t>(std::max(nx, ny)) + 2 * PAD, 0);
    int* x = buf.data() + PAD;
    for (int y = 0; y < h; y += s) {
      short* row = p + static_cast<long>(y) * rowsize;
      for (int k = 0; k < nx; k++) x[k] = row[static_cast<long>(k) * s];
      lift_samples(x, nx);
      for (int k = 0; k < nx; k++) row[static_cast<long>(k) * s] = static_cast<short>(x[k]);
    }
    const long step = static_cast<long>(rowsize) * s;
    for (int c = 0; c < w; c += s) {
      // When ny is below nx, row samples left beyond ny would sit where the lift expects zeros.
      std::fill(buf.begin(), buf.end(), 0);
      short* col = p + c;
      for (int k = 0; k < ny; k++) x[k] = col[k * step];
      lift_samples(x, ny);
      for (int k = 0; k < ny; k++) col[k * step] = static_cast<short>(x[k]);
    }
  }
}

std::vector<short> IWForwardTransform::block_coefficients(const std::vector<int>& plane, int w,
                                                          int h, bool half) {
  const int bw = (w + 31) & ~31, bh = (h + 31) & ~31;
  std::vector<short> buffer(static_cast<size_t>(bw) * bh, 0);
  auto clamp16 = [](long v) { return static_cast<short>(std::clamp<long>(v, -32768, 32767)); };
  if (!half) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        buffer[static_cast<size_t>(y) * bw + x] = clamp16(plane[static_cast<size_t>(y) * w + x]);
  } else {
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; x += 2) {
        long sum = 0;
        int count = 0;
        for (int dy = 0; dy < 2 && y + dy < h; dy++)
          for (int dx = 0; dx < 2 && x + dx < w; dx++) {
            sum += plane[static_cast<size_t>(y + dy) * w + x + dx];
            count++;
          }
        // Rounds halves away from zero, alike for both signs: sums of 6 and -6 over 4 samples give
        // 2 and -2.
        const long avg = sum >= 0 ? (sum + count / 2) / count : -((-sum + count / 2) / count);
        buffer[static_cast<size_t>(y) * bw + x] = clamp16(avg);
      }
  }
  // Half resolution filled only even rows and columns, so its lift starts at scale 2. Passing the
  // true w and h keeps the padding out of the filter.
  forward(buffer.data(), w, h, bw, half ? 2 : 1, 32);

  const short* pos = IWMap::coefficient_positions();
  const int blocks_x = bw / 32, blocks = blocks_x * (bh / 32);
  std::vector<short> out(static_cast<size_t>(blocks) * 1024, 0);
  for (int b = 0; b < blocks; b++) {
    const short* corner = buffer.data() + static_cast<size_t>(b / blocks_x) * 32 * bw +
                          static_cast<size_t>(b % blocks_x) * 32;
    short* dst = out.data() + static_cast<size_t>(b) * 1024;
    // A position packs the row above five column bits: 70 is row 2, column 6.
    for (int k = 0; k < 1024; k++) dst[k] = corner[(pos[k] >> 5) * bw + (pos[k] & 31)];
  }
  // Samples outside the image and, in half resolution, the finest scale
  // (buckets 16..63) stay zero: the decoder never reads them.
  return out;
}
