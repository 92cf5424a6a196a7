#include "jb2/JB2Encoder.h"

#include "core/GException.h"
#include "io/MemoryByteStream.h"
#include "jb2/ConnectedComponents.h"
#include "jb2/EdgeConforming.h"
#include "jb2/EdgeSmoothing.h"
#include "jb2/GenericCoding.h"
#include "jb2/HalftoneRegions.h"
#include "jb2/JB2RecordEncoder.h"
#include "jb2/ReadingOrder.h"
#include "jb2/ShapeLibrary.h"

#include <algorithm>

namespace {

// Shapes larger than this in either direction are coded on their own as
// non-shape data: they rarely repeat and must not disturb the line history.
constexpr int LARGE_SHAPE = 400;
constexpr int MAX_PIECE = GenericCoding::MAX_PIECE;

struct Item {
  enum Kind { NEW, REFINE, COPY } kind = NEW;
  int comp = 0;
  int proto = -1;           // item whose shape is the reference (REFINE, COPY)
  int left = 0, bottom = 0; // placement of the drawn bitmap
  int mismatches = 0;       // against the reference (REFINE)
  bool in_library = false;
  int library_number = -1;
  int pad_left = 0, pad_bottom = 0; // blank columns and rows added when coded
};

MatchLimits limits_for(JB2Encoder::Mode mode) {
  MatchLimits l;
  if (mode == JB2Encoder::AGGRESSIVE) {
    l.max_size_difference = 2;
    l.edge_error = 0.4;
    l.max_blobs = 1;
    l.max_far = 2;
    l.max_noise_run = 3;
  } else {
    l.max_size_difference = 2;
    l.edge_error = 0.3;
    l.max_blobs = 0;
    l.max_noise_run = 2;
  }
  return l;
}

// Replaces the shape's bitmap by `bits` (of the same size and place),
// cropped to its ink.
void replace_bits(Component& c, const GBitmap& bits) {
  int top = -1, bottom = c.height, left = c.width, right = -1, black = 0;
  for (int r = 0; r < c.height; ++r) {
    const unsigned char* row = bits[r];
    for (int x = 0; x < c.width; ++x) {
      if (!row[x]) continue;
      ++black;
      top = std::max(top, r);
      bottom = std::min(bottom, r);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (black == 0) return; // keep the shape as it was
  Component out = c;
  out.left = c.left + left;
  out.bottom = c.bottom + bottom;
  out.width = right - left + 1;
  out.height = top - bottom + 1;
  out.black = black;
  out.bits = new GBitmap(out.height, out.width);
  for (int r = 0; r < out.height; ++r) {
    const unsigned char* from = bits[bottom + r] + left;
    unsigned char* to = (*out.bits)[r];
    for (int x = 0; x < out.width; ++x) to[x] = from[x];
  }
  c = out;
}

// Replaces the shape by its smoothed form, cropped to its ink.
void smooth_component(Component& c) {
  replace_bits(c, *smooth_edges(*c.bits));
}

// Lossy refinement: the shape takes its reference's pixels where they differ
// by edge noise only (shapes of small print keep theirs). Updates the match
// to the new bitmap; false when nothing changed.
bool conform(Component& c, const GBitmap& reference, ShapeLibrary::Match& m,
             const MatchLimits& limits) {
  if (std::min(c.width, c.height) < ShapeMatcher::SMALL_SHAPE) return false;
  int changed = 0;
  GP<GBitmap> bits =
      conform_edges(reference, *c.bits, m.cmp.dx, m.cmp.dy, limits.max_noise_run, changed);
  if (!changed) return false;
  replace_bits(c, *bits);
  m.cmp = ShapeMatcher::compare(reference, *c.bits, true, m.cmp.mismatches + c.black);
  return true;
}

// The bitmap with blank columns and rows added on each side.
GP<GBitmap> padded(const GBitmap& bits, int left, int right, int bottom, int top) {
  GP<GBitmap> out = new GBitmap(bits.rows() + bottom + top, bits.columns() + left + right, 3);
  for (int r = 0; r < bits.rows(); ++r) {
    const unsigned char* from = bits[r];
    unsigned char* to = (*out)[r + bottom] + left;
    for (int c = 0; c < bits.columns(); ++c) to[c] = from[c] ? 1 : 0;
  }
  return out;
}

// A refinement aligns the centre of the new bitmap with the centre of the
// reference's ink; blank columns or rows on one side move that centre by a
// pixel either way. Picks the padding whose estimated cost is lowest (the
// shape's ink itself is unchanged; left and bottom say what was added).
GP<GBitmap> best_aligned(const JB2RecordEncoder& enc, int match, const GP<GBitmap>& bits,
                         int room_left, int room_bottom, int& left, int& bottom) {
  static constexpr int PADS[5][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}};
  GP<GBitmap> best = bits;
  double best_cost = enc.refinement_cost(match, *bits);
  left = bottom = 0;
  for (const auto& p : PADS) {
    if (!p[0] && !p[1]) continue;
    if (p[0] > room_left) continue;
    GP<GBitmap> b = padded(*bits, p[0], p[1], 0, 0);
    const double cost = enc.refinement_cost(match, *b, best_cost);
    if (cost < best_cost) best_cost = cost, best = b, left = p[0];
  }
  GP<GBitmap> columns = best;
  for (const auto& p : PADS) {
    if (!p[0] && !p[1]) continue;
    if (p[0] > room_bottom) continue;
    GP<GBitmap> b = padded(*columns, 0, 0, p[0], p[1]);
    const double cost = enc.refinement_cost(match, *b, best_cost);
    if (cost < best_cost) best_cost = cost, best = b, bottom = p[0];
  }
  return best;
}

// Splits components wider than MAX_PIECE into vertical strips.
void split_wide(std::vector<Component>& comps) {
  const size_t n = comps.size();
  for (size_t i = 0; i < n; ++i) {
    if (comps[i].width <= MAX_PIECE) continue;
    Component whole = comps[i];
    bool first = true;
    for (int x = 0; x < whole.width; x += MAX_PIECE) {
      Component piece;
      piece.left = whole.left + x;
      piece.bottom = whole.bottom;
      piece.width = std::min(MAX_PIECE, whole.width - x);
      piece.height = whole.height;
      piece.area = whole.area;
      piece.bits = new GBitmap(piece.height, piece.width);
      for (int r = 0; r < piece.height; ++r) {
        const unsigned char* from = (*whole.bits)[r] + x;
        unsigned char* to = (*piece.bits)[r];
        for (int c = 0; c < piece.width; ++c) piece.black += (to[c] = from[c]);
      }
      if (first)
        comps[i] = piece;
      else
        comps.push_back(piece);
      first = false;
    }
  }
}

// Collects a stream in memory up to a byte limit; one byte more and the
// coding is abandoned (the coder sees the exception).
class BoundedStream : public ByteStream {
public:
  struct Full {};
  explicit BoundedStream(size_t limit) : limit(limit) {}
  int read(void*, int) override { return 0; }
  int write(const void* buffer, int n) override {
    if (bytes.size() + static_cast<size_t>(n) > limit) throw Full{};
    const auto* p = static_cast<const unsigned char*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int tell() override { return static_cast<int>(bytes.size()); }
  std::vector<unsigned char> bytes;

private:
  size_t limit;
};

void write_all(ByteStream& out, const unsigned char* bytes, size_t n) {
  if (out.writall(bytes, static_cast<int>(n)) != static_cast<int>(n))
    G_THROW("(JB2Encoder) Unable to write the page");
}

} // namespace

int JB2Encoder::count_shapes(const GBitmap& page) {
  ComponentCounter counter(page.columns());
  std::vector<unsigned char> ink(static_cast<size_t>(page.columns()));
  for (int r = 0; r < page.rows(); ++r) {
    std::copy(page[r], page[r] + page.columns(), ink.begin());
    counter.add_row(ink.data());
  }
  return counter.count();
}

JB2Encoder::Statistics JB2Encoder::encode(const GBitmap& page, ByteStream& out, Mode mode,
                                          const std::string& comment, int smallest_smoothed) {
  if (page.get_grays() != 2) G_THROW("(JB2Encoder) The page is not a bilevel bitmap");
  MemoryByteStream shapes;
  // Lossy modes offer the page as its cleaned shapes draw it to the
  // generic coder too: the edge noise they lose costs most of its bits.
  GP<GBitmap> cleaned;
  Statistics stats = encode_shapes(page, shapes, mode, comment, smallest_smoothed,
                                   mode == LOSSLESS ? nullptr : &cleaned);
  const GBitmap& generic_page = cleaned ? *cleaned : page;
  GP<GCArray> best = shapes.get_data();
  size_t best_size = best ? static_cast<size_t>(best->size()) : 0;
  // The page without shapes: plain, then with periodic bands when it has
  // some. Each try is given up as soon as it is no smaller than the best.
  std::vector<unsigned char> generic;
  // Periodic patterns are dense: a page whose shapes cost less than a bit
  // per twenty pixels has none worth looking for.
  const bool dense = best_size * 8 * 20 > static_cast<size_t>(page.rows()) * page.columns();
  for (bool periodic : {false, true}) {
    if (best_size <= 1 || (periodic && !(dense && GenericCoding::has_periodic_band(generic_page))))
      continue;
    BoundedStream attempt(std::min(best_size, generic.empty() ? best_size : generic.size()) - 1);
    try {
      const GenericCoding::Records records =
          GenericCoding::encode(generic_page, attempt, mode == LOSSLESS, comment, periodic);
      generic.swap(attempt.bytes);
      Statistics g;
      g.components = stats.components;
      g.non_shape = records.non_shape;
      g.new_shapes = records.strips;
      g.refined = records.refined;
      stats = g;
    } catch (const BoundedStream::Full&) {
    }
  }
  if (!generic.empty())
    write_all(out, generic.data(), generic.size());
  else if (best_size)
    write_all(out, reinterpret_cast<const unsigned char*>(best->data()), best_size);
  return stats;
}

JB2Encoder::Statistics JB2Encoder::encode_shapes(const GBitmap& page, ByteStream& out, Mode mode,
                                                 const std::string& comment, int smallest_smoothed,
                                                 GP<GBitmap>* drawn) {
  Statistics stats;
  const bool lossy = mode != LOSSLESS;
  std::vector<Component> comps = find_components(page);
  stats.components = static_cast<int>(comps.size());
  std::vector<Component> regions = merge_halftone_regions(comps, page.columns(), page.rows());
  if (lossy) {
    // Halftone areas and dots keep their pixels; the other shapes lose their
    // edge noise.
    for (Component& c : comps)
      if (c.width >= smallest_smoothed && c.height >= smallest_smoothed) smooth_component(c);
  }
  comps.insert(comps.end(), regions.begin(), regions.end());
  if (drawn) {
    *drawn = new GBitmap(page.rows(), page.columns(), 3);
    for (const Component& c : comps)
      for (int r = 0; r < c.height; ++r) {
        const unsigned char* from = (*c.bits)[r];
        unsigned char* to = (**drawn)[c.bottom + r] + c.left;
        for (int x = 0; x < c.width; ++x) to[x] |= from[x] ? 1 : 0;
      }
  }
  split_wide(comps);

  std::vector<int> large, shapes;
  for (int i = 0; i < static_cast<int>(comps.size()); ++i) {
    const Component& c = comps[static_cast<size_t>(i)];
    (c.area || c.width > LARGE_SHAPE || c.height > LARGE_SHAPE ? large : shapes).push_back(i);
  }
  std::vector<int> order = reading_order(comps, shapes);

  // Planning: each shape is a copy, a refinement or a new shape.
  const MatchLimits limits = limits_for(mode);
  std::vector<Item> items;
  items.reserve(order.size());
  ShapeLibrary library;
  for (int ci : order) {
    Component& c = comps[static_cast<size_t>(ci)];
    Item item;
    item.comp = ci;
    item.left = c.left;
    item.bottom = c.bottom;
    int self = static_cast<int>(items.size());
    int exact = library.find_exact(*c.bits, c.black);
    if (exact >= 0) {
      item.kind = Item::COPY;
      item.proto = library.owner(exact);
      ++stats.copied;
    } else {
      ShapeLibrary::Match m = library.find_close(*c.bits, c.black, lossy);
      if (m.entry >= 0 && lossy &&
          ShapeMatcher::substitutable(library.bits(m.entry), *c.bits, m.cmp, limits)) {
        item.kind = Item::COPY;
        item.proto = library.owner(m.entry);
        item.left = c.left - m.cmp.dx;
        item.bottom = c.bottom - m.cmp.dy;
        ++stats.substituted;
      } else {
        if (m.entry >= 0 && m.refinable && lossy && conform(c, library.bits(m.entry), m, limits)) {
          item.left = c.left;
          item.bottom = c.bottom;
          if (m.cmp.mismatches == 0) {
            item.kind = Item::COPY;
            item.proto = library.owner(m.entry);
            item.left -= m.cmp.dx;
            item.bottom -= m.cmp.dy;
            ++stats.conformed;
            ++stats.substituted;
            items[static_cast<size_t>(item.proto)].in_library = true;
            items.push_back(item);
            continue;
          }
        }
        if (m.entry >= 0 && m.refinable) {
          item.kind = Item::REFINE;
          item.proto = library.owner(m.entry);
          item.mismatches = m.cmp.mismatches;
        }
        // A very near copy of its reference adds little as a candidate for
        // close matches and would slow every later search; exact repeats of
        // it are still found. (Keeping those within 1/30 of their ink: the
        // fax scans lose 1% in size for a third more search time.)
        library.add(c.bits, c.black, self,
                    item.kind == Item::NEW || item.mismatches > c.black / 30);
      }
    }
    if (item.proto >= 0) items[static_cast<size_t>(item.proto)].in_library = true;
    items.push_back(item);
  }

  // Coding.
  JB2RecordEncoder enc(out);
  enc.start(page.columns(), page.rows(), !lossy);
  if (!comment.empty()) enc.comment(comment);
  for (int i : large) {
    const Component& c = comps[static_cast<size_t>(i)];
    enc.non_shape(*c.bits, c.left, c.bottom);
    ++stats.non_shape;
  }
  for (Item& item : items) {
    const Component& c = comps[static_cast<size_t>(item.comp)];
    if (item.kind == Item::COPY) {
      const Item& proto = items[static_cast<size_t>(item.proto)];
      enc.copied_shape(proto.library_number, item.left - proto.pad_left,
                       item.bottom - proto.pad_bottom);
      continue;
    }
    bool refine = item.kind == Item::REFINE;
    int match = refine ? items[static_cast<size_t>(item.proto)].library_number : -1;
    // Close matches are refined whatever the estimate says, which also
    // trains the refinement contexts that the estimate starts without.
    // Coding from scratch wins when the reference helps little.
    if (refine && item.mismatches > c.black / 5) refine = enc.refinement_pays(match, *c.bits);
    if (refine) {
      auto type = item.in_library ? JB2RecordEncoder::REFINED_SHAPE
                                  : JB2RecordEncoder::REFINED_SHAPE_IMAGE_ONLY;
      GP<GBitmap> bits =
          best_aligned(enc, match, c.bits, item.left, item.bottom, item.pad_left, item.pad_bottom);
      item.library_number = enc.refined_shape(type, match, *bits, item.left - item.pad_left,
                                              item.bottom - item.pad_bottom);
      ++stats.refined;
    } else {
      auto type =
          item.in_library ? JB2RecordEncoder::NEW_SHAPE : JB2RecordEncoder::NEW_SHAPE_IMAGE_ONLY;
      item.library_number = enc.new_shape(type, *c.bits, item.left, item.bottom);
      ++stats.new_shapes;
    }
  }
  stats.library = enc.library_size();
  enc.end();
  return stats;
}
