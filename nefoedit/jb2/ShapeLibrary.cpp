/*
 * Keeps a page's shapes and looks them up in two ways. Adding a shape files its entry number under
 * a hash of its ink and, for candidates, under its size too. The exact lookup takes one hash
 * bucket and confirms pixel by pixel, while the close lookup visits the buckets of neighbouring
 * sizes and tightens its bound with each better match. Entries are only appended, so an entry
 * number stays valid.
 */
#include "jb2/ShapeLibrary.h"

#include "jb2/PixelWords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Both look at pixels as ink or not, eight at a time.
uint64_t ShapeLibrary::hash_of(const GBitmap& bits) {
  uint64_t h = 1469598103934665603ULL ^ (static_cast<uint64_t>(bits.columns()) << 20) ^
               static_cast<uint64_t>(bits.rows());
  const int columns = bits.columns();
  for (int r = 0; r < bits.rows(); ++r) {
    const unsigned char* row = bits[r];
    int c = 0;
    for (; c + 8 <= columns; c += 8)
      h = (h ^ PixelWords::ink_bytes(PixelWords::load(row + c))) * 1099511628211ULL;
    for (; c < columns; ++c) h = (h ^ (row[c] ? 1u : 0u)) * 1099511628211ULL;
    // A marker that neither an ink word nor a single pixel can equal, so the row ends enter the
    // hash too.
    h = (h ^ 0xFF) * 1099511628211ULL;
  }
  return h;
}

bool ShapeLibrary::same_pixels(const GBitmap& a, const GBitmap& b) {
  if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
  const int columns = a.columns();
  for (int r = 0; r < a.rows(); ++r) {
    const unsigned char* p = a[r];
    const unsigned char* q = b[r];
    int c = 0;
    for (; c + 8 <= columns; c += 8)
      if (PixelWords::ink_bytes(PixelWords::load(p + c)) !=
          PixelWords::ink_bytes(PixelWords::load(q + c)))
        return false;
    for (; c < columns; ++c)
      if ((p[c] != 0) != (q[c] != 0)) return false;
  }
  return true;
}

int ShapeLibrary::add(const GP<GBitmap>& bits, int black, int owner, bool candidate) {
  int entry = size();
  uint64_t h = hash_of(*bits);
  // Hash and profile are computed once, here, so the shared bitmap must keep its pixels
  // afterwards. A non-candidate can go without a profile because it never enters by_size.
  entries.push_back({bits, black, owner, h, candidate ? InkProfile(*bits) : InkProfile()});
  by_hash[h].push_back(entry);
  if (candidate) by_size[size_key(bits->columns(), bits->rows())].push_back(entry);
  return entry;
}

int ShapeLibrary::find_exact(const GBitmap& bits, int black) const {
  auto it = by_hash.find(hash_of(bits));
  if (it == by_hash.end()) return -1;
  for (int e : it->second) {
    const Entry& entry = entries[static_cast<size_t>(e)];
    // Equal hashes do not prove equal pixels, hence the full comparison. Among duplicates the
    // earliest added entry wins.
    if (entry.black == black && same_pixels(*entry.bits, bits)) return e;
  }
  return -1;
}

ShapeLibrary::Match ShapeLibrary::find_close(const GBitmap& bits, int black, bool search) const {
  Match best;
  const int w = bits.columns(), h = bits.rows();
  // A refinement pays off while a good share of the pixels agree.
  const int limit = black / 3 + 3;
  // One above the limit, so the tests below can be strict: with 30 black pixels the limit is 13,
  // and a shape with 13 differences still qualifies.
  int best_count = limit + 1;
  const int reach = w + h > 60 ? 3 : 2;
  InkProfile profile; // made when a first comparison is due
  bool profiled = false;
  for (int dh = -reach; dh <= reach; ++dh) {
    for (int dw = -reach; dw <= reach; ++dw) {
      auto it = by_size.find(size_key(w + dw, h + dh));
      if (it == by_size.end()) continue;
      for (int e : it->second) {
        const Entry& entry = entries[static_cast<size_t>(e)];
        if (std::abs(entry.black - black) >= best_count) continue;
        // The comparison below would find at least this many differences.
        if (!profiled) profile = InkProfile(bits), profiled = true;
        if (fewest_differences(
                entry.profile, profile, ShapeMatcher::centre_shift(w, entry.bits->columns()),
                ShapeMatcher::centre_shift(h, entry.bits->rows()), best_count) >= best_count)
          continue;
        // A comparison that gives up returns best_count, which fails the next test, so a tie keeps
        // the shape found first.
        ShapeComparison cmp = ShapeMatcher::compare(*entry.bits, bits, false, best_count - 1);
        if (cmp.mismatches < best_count) {
          best_count = cmp.mismatches;
          best.entry = e;
          best.cmp = cmp;
        }
      }
    }
  }
  if (best.entry >= 0) {
    // Only the winner is tried at shifted alignments. With its own count as the limit, the centred
    // result is reproduced in full and the outcome cannot be worse.
    if (search && best.cmp.mismatches > 0)
      best.cmp = ShapeMatcher::compare(*entries[static_cast<size_t>(best.entry)].bits, bits, true,
                                       best.cmp.mismatches);
    best.refinable = true;
  }
  return best;
}
