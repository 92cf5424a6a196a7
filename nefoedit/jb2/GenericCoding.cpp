#include "jb2/GenericCoding.h"

#include "jb2/JB2RecordEncoder.h"
#include "jb2/PixelWords.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int BAND = 512;      // rows of a band
constexpr int MAX_PERIOD = 24; // longest period looked for
constexpr int SAMPLE = 4;      // every SAMPLE-th row is measured

// The bitmap of the page's pixels columns x0..x0+w-1, rows r0..r1-1.
GP<GBitmap> cut(const GBitmap& page, int x0, int w, int r0, int r1) {
  GP<GBitmap> b = new GBitmap(r1 - r0, w, 3);
  for (int r = r0; r < r1; ++r) {
    const unsigned char* from = page[r] + x0;
    unsigned char* to = (*b)[r - r0];
    for (int c = 0; c < w; ++c) to[c] = from[c] ? 1 : 0;
  }
  return b;
}

// The period of rows r0..r1-1: the shift p (2..MAX_PERIOD) at which pixels
// most often equal the pixel p columns to their left, when that agreement is
// high and well above the agreement with the next pixel (which any smooth
// image has); 0 otherwise.
int band_period(const GBitmap& page, int r0, int r1) {
  const int w = page.columns();
  if (w < 4 * MAX_PERIOD) return 0;
  std::vector<long long> same(MAX_PERIOD + 1, 0);
  long long ink = 0, measured = 0;
  for (int r = r0; r < r1; r += SAMPLE) {
    const unsigned char* row = page[r];
    for (int x = MAX_PERIOD; x < w; ++x) ink += row[x] != 0;
    for (int p = 1; p <= MAX_PERIOD; ++p) {
      long long s = 0;
      for (int x = MAX_PERIOD; x < w; ++x) s += (row[x] != 0) == (row[x - p] != 0);
      same[static_cast<size_t>(p)] += s;
    }
    measured += w - MAX_PERIOD;
  }
  if (measured == 0 || ink < measured / 50 || ink > measured - measured / 50) return 0;
  int best = 0;
  for (int p = 2; p <= MAX_PERIOD; ++p)
    if (best == 0 || same[static_cast<size_t>(p)] > same[static_cast<size_t>(best)]) best = p;
  const double agree = static_cast<double>(same[static_cast<size_t>(best)]) / measured;
  const double next = static_cast<double>(same[1]) / measured;
  return agree > 0.85 && agree > next + 0.05 ? best : 0;
}

// Whether the coder can read the page itself: pixels 0 or 1, and the
// border its contexts reach.
bool codable_as_is(const GBitmap& page) {
  if (page.get_border() < 3) return false;
  constexpr uint64_t ABOVE_ONE = 0xFEFEFEFEFEFEFEFEULL;
  const int columns = page.columns();
  for (int r = 0; r < page.rows(); ++r) {
    const unsigned char* row = page[r];
    uint64_t any = 0;
    int c = 0;
    for (; c + 8 <= columns; c += 8) any |= PixelWords::load(row + c);
    for (; c < columns; ++c) any |= row[c];
    if (any & ABOVE_ONE) return false;
  }
  return true;
}

// Rows r0..r1-1 as one bitmap from scratch (in pieces at most MAX_PIECE wide).
void encode_plain(const GBitmap& page, int r0, int r1, JB2RecordEncoder& enc,
                  GenericCoding::Records& records) {
  if (r0 == 0 && r1 == page.rows() && page.columns() <= GenericCoding::MAX_PIECE &&
      codable_as_is(page)) {
    enc.non_shape(page, 0, 0);
    ++records.non_shape;
    return;
  }
  for (int x = 0; x < page.columns(); x += GenericCoding::MAX_PIECE, ++records.non_shape)
    enc.non_shape(*cut(page, x, std::min(GenericCoding::MAX_PIECE, page.columns() - x), r0, r1), x,
                  r0);
}

// Rows r0..r1-1 in strips `period` wide, each refining the one to its left.
// Where a strip's ink does not fill its box the reference lands shifted:
// that costs bits, never correctness.
void encode_strips(const GBitmap& page, int r0, int r1, int period, JB2RecordEncoder& enc,
                   GenericCoding::Records& records) {
  int previous = -1;
  for (int x = 0; x < page.columns(); x += period) {
    ++(previous < 0 ? records.strips : records.refined);
    GP<GBitmap> strip = cut(page, x, std::min(period, page.columns() - x), r0, r1);
    previous = previous < 0
                   ? enc.new_shape(JB2RecordEncoder::NEW_SHAPE, *strip, x, r0)
                   : enc.refined_shape(JB2RecordEncoder::REFINED_SHAPE, previous, *strip, x, r0);
  }
}

} // namespace

bool GenericCoding::has_periodic_band(const GBitmap& page) {
  for (int r0 = 0; r0 < page.rows(); r0 += BAND)
    if (band_period(page, r0, std::min(page.rows(), r0 + BAND))) return true;
  return false;
}

GenericCoding::Records GenericCoding::encode(const GBitmap& page, ByteStream& out, bool lossless,
                                             const std::string& comment, bool periodic) {
  JB2RecordEncoder enc(out);
  enc.start(page.columns(), page.rows(), lossless);
  if (!comment.empty()) enc.comment(comment);
  Records records;
  if (page.rows() > 0 && page.columns() > 0) {
    if (!periodic) {
      encode_plain(page, 0, page.rows(), enc, records);
    } else {
      // Neighbouring bands without a period are coded together.
      int plain_from = 0;
      for (int r0 = 0; r0 < page.rows(); r0 += BAND) {
        const int r1 = std::min(page.rows(), r0 + BAND);
        const int period = band_period(page, r0, r1);
        if (!period) continue;
        if (plain_from < r0) encode_plain(page, plain_from, r0, enc, records);
        encode_strips(page, r0, r1, period, enc, records);
        plain_from = r1;
      }
      if (plain_from < page.rows()) encode_plain(page, plain_from, page.rows(), enc, records);
    }
  }
  enc.end();
  return records;
}
