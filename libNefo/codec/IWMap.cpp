/*
 * Stores the wavelet coefficients of one image component and turns them back into samples. The
 * image is cut into 32 x 32 blocks, each with up to 64 buckets of 16 coefficients, made on first
 * use from a pool in the map. To render, reconstruct works out the area each level needs, scatters
 * the buckets into a work buffer and runs the inverse transform from coarse to fine; image then
 * converts the result to bytes. Work buffers belong to the thread and are reused, so the pointer
 * from reconstruct holds only until its buffer is requested again or trimmed.
 */
#include "codec/IWMap.h"

#include "codec/IWCoeff.h"
#include "core/GException.h"
#include "core/GLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Pool chunks start at 4096 words, or at a few hundred bytes a block for
// large images, and double up to a large page: small images stay small and
// large ones make few allocations (each fresh page costs a fault).
constexpr size_t POOL_FIRST_CHUNK = 4096 * sizeof(short);
constexpr size_t POOL_MAX_CHUNK = 256 * POOL_FIRST_CHUNK;
constexpr size_t POOL_BYTES_PER_BLOCK = 512;

// Deals the bits of k alternately to column and row, the lowest bit going to the highest place, so
// that low indices form a coarse grid over the block. For k = 6, bit 1 gives row 16 and bit 2
// gives column 8: pos is 16 * 32 + 8 = 520.
struct Positions {
  short pos[1024];
  Positions() {
    for (int k = 0; k < 1024; k++) {
      int col = 0, row = 0;
      for (int b = 0; b < 5; b++) {
        col |= ((k >> (2 * b)) & 1) << (4 - b);
        row |= ((k >> (2 * b + 1)) & 1) << (4 - b);
      }
      pos[k] = static_cast<short>(row * 32 + col);
    }
  }
};

} // namespace

const short* IWMap::coefficient_positions() {
  static const Positions table;
  return table.pos;
}

IWMap::IWMap(int w, int h) {
  if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) G_THROW("(IWMap::IWMap) Illegal image size");
  width = w;
  height = h;
  block_width = (w + 31) & ~31;
  block_height = (h + 31) & ~31;
  // At the largest size both sides round up to 65536, whose product overflows an int; the count
  // itself, 4194304, fits.
  const long long count = static_cast<long long>(block_width) * block_height / 1024;
  g_check_allocation(count * static_cast<long long>(sizeof(IWBlock)));
  block_count = static_cast<int>(count);
  if (count > 0) {
    // Zeroed memory means blocks without groups, the state that make_bucket and reconstruct test
    // for. Memory from calloc must go back through free, hence FreeDeleter.
    void* memory = std::calloc(static_cast<size_t>(count), sizeof(IWBlock));
    if (!memory) throw GOutOfMemory(G_FILE, __LINE__);
    blocks.reset(static_cast<IWBlock*>(memory));
  }
}

IWMap::~IWMap() = default;

void IWMap::FreeDeleter::operator()(void* p) const {
  std::free(p);
}

void* IWMap::allocate(size_t bytes) {
  pool_used = (pool_used + 7) & ~size_t(7);
  // The rest of the current chunk is given up when a request does not fit. Requests are at most 16
  // pointers, far below the smallest chunk, so a new chunk has room.
  if (pool.empty() || pool_used + bytes > pool_chunk) {
    pool_chunk = pool.empty() ? std::clamp(static_cast<size_t>(block_count) * POOL_BYTES_PER_BLOCK,
                                           POOL_FIRST_CHUNK, POOL_MAX_CHUNK)
                              : std::min(2 * pool_chunk, POOL_MAX_CHUNK);
    pool.emplace_back(pool_chunk);
    pool_used = 0;
  }
  void* p = static_cast<unsigned char*>(pool.back().data()) + pool_used;
  pool_used += bytes;
  return p;
}

short* IWMap::make_bucket(int b, int j) {
  IWBlock& block = blocks[b];
  // Bucket j = 37 is entry 5 of group 2. A new table's entries are tested for null at once, so the
  // pool must supply zeroed memory.
  short**& table = block.groups[j >> 4];
  if (!table) table = static_cast<short**>(allocate(16 * sizeof(short*)));
  short*& bucket = table[j & 15];
  if (!bucket) {
    bucket = static_cast<short*>(allocate(16 * sizeof(short)));
    bucket_count += 1;
  }
  return bucket;
}

std::unique_ptr<IWMap> IWMap::clone() const {
  auto copy = std::make_unique<IWMap>(width, height);
  for (int b = 0; b < block_count; b++)
    for (int j = 0; j < 64; j++)
      if (const short* bucket = blocks[b].bucket(j))
        std::memcpy(copy->make_bucket(b, j), bucket, 16 * sizeof(short));
  return copy;
}

void IWMap::image(signed char* out, int row_bytes, int pixel_bytes, bool fast) const {
  if (width <= 0 || height <= 0) return;
  image(1, GRect(0, 0, width, height), out, row_bytes, pixel_bytes, fast);
}

// Returns the number of inverse passes to run, 5 at full size down to 0 at 1/32. The rectangle is
// in subsampled pixels, and the image size is rounded up.
int IWMap::check_rect(int subsample, const GRect& rect) const {
  int levels;
  switch (subsample) {
  case 1:
    levels = 5;
    break;
  case 2:
    levels = 4;
    break;
  case 4:
    levels = 3;
    break;
  case 8:
    levels = 2;
    break;
  case 16:
    levels = 1;
    break;
  case 32:
    levels = 0;
    break;
  default:
    G_THROW("(IWMap::image) Unsupported subsampling factor");
  }
  if (rect.isempty()) G_THROW("(IWMap::image) Rectangle is empty");
  const int rw = (width + subsample - 1) / subsample;
  const int rh = (height + subsample - 1) / subsample;
  if (rect.xmin < 0 || rect.ymin < 0 || rect.xmax > rw || rect.ymax > rh)
    G_THROW("(IWMap::image) Rectangle is out of bounds");
  return levels;
}

const short* IWMap::reconstruct(int subsample, const GRect& rect, bool fast,
                                IWWorkBuffer& work_buffer, int& stride) const {
  const int levels = check_rect(subsample, rect);
  const int box = 1 << levels;
  const int rw = (width + subsample - 1) / subsample;
  const int rh = (height + subsample - 1) / subsample;

  // The area each level must reconstruct so that the next finer level can
  // compute its part (`needed`), and the part it actually recomputes.
  GRect needed[6], recompute[6];
  const GRect full(0, 0, rw, rh);
  needed[levels] = recompute[levels] = rect;
  // Walks from the finest level to the coarsest. The filter reaches 3 samples of spacing r to each
  // side, so the area grows by 3 * r; recompute then shrinks to multiples of the doubled spacing.
  // Away from the borders, xmin = 100 needs 97 and recomputes from 98, and the next level needs
  // 92.
  for (int i = levels - 1, r = 1; i >= 0; i--) {
    GRect grown = recompute[i + 1];
    grown.xmin -= 3 * r;
    grown.ymin -= 3 * r;
    grown.xmax += 3 * r;
    grown.ymax += 3 * r;
    needed[i].intersect(grown, full);
    r += r;
    recompute[i] = needed[i];
    recompute[i].xmin = (recompute[i].xmin + r - 1) & ~(r - 1);
    recompute[i].ymin = (recompute[i].ymin + r - 1) & ~(r - 1);
    recompute[i].xmax &= ~(r - 1);
    recompute[i].ymax &= ~(r - 1);
  }

  // Widened to whole blocks: with box = 32, columns 40 to 70 become 32 to 96.
  GRect work;
  work.xmin = needed[0].xmin & ~(box - 1);
  work.ymin = needed[0].ymin & ~(box - 1);
  work.xmax = ((needed[0].xmax - 1) & ~(box - 1)) + box;
  work.ymax = ((needed[0].ymax - 1) & ~(box - 1)) + box;
  const int ww = work.width(), wh = work.height();
  const long long words = static_cast<long long>(ww) * wh;
  g_check_allocation(words * static_cast<long long>(sizeof(short)));
  short* buf = work_buffer.get(static_cast<size_t>(words));

  // Load the coefficients each block contributes: every level for blocks
  // near the area, only the coarse ones for the others. The buffer is not
  // cleared beforehand: each block clears its own area.
  const short* zz = coefficient_positions();
  const int blocks_per_row = block_width / 32;
  const int blocks_per_col = block_height / 32;
  if (work.xmax / box > blocks_per_row || work.ymax / box > blocks_per_col)
    std::fill_n(buf, static_cast<size_t>(words), short(0));
  // Where coefficient k of a block lands in the buffer, for a block loaded
  // with every level and for one loaded with the coarse ones.
  std::vector<long> places[2];
  for (int t = 0; t < 2; t++) {
    const int load = t == 0 ? levels : std::min(levels, 2);
    const int ncoef = 1 << (2 * load);
    const int down = 5 - load;        // lattice spacing in the block, as a shift
    const int spread = levels - load; // spacing in the buffer, as a shift
    places[t].resize(static_cast<size_t>(ncoef));
    // At full size a coarse load has down = spread = 3, so k = 6 stays at row 16, column 8. At
    // subsample 4 with every level loaded, down is 2 and spread 0, and it lands at row 4, column
    // 2.
    for (int k = 0; k < ncoef; k++) {
      const int row = (zz[k] >> 5) >> down, col = (zz[k] & 31) >> down;
      places[t][k] = static_cast<long>(row << spread) * ww + (col << spread);
    }
  }
  for (int by = work.ymin / box; by < work.ymax / box && by < blocks_per_col; by++) {
    for (int bx = work.xmin / box; bx < work.xmax / box && bx < blocks_per_row; bx++) {
      const IWBlock& block = blocks[by * blocks_per_row + bx];
      const int X = bx * box, Y = by * box;
      // A load of 2 takes 16 coefficients, a single bucket. That is enough for blocks outside
      // needed[2], the area the third and later passes work on.
      int load = levels;
      if (levels > 2 && (X + 31 < needed[2].xmin || X > needed[2].xmax || Y + 31 < needed[2].ymin ||
                         Y > needed[2].ymax))
        load = 2;
      const int ncoef = 1 << (2 * load);
      const int nbuckets = (ncoef + 15) >> 4;
      const long* place = places[load == levels ? 0 : 1].data();
      short* corner = buf + static_cast<long>(Y - work.ymin) * ww + (X - work.xmin);
      // Zeros first, then the buckets the block has: most blocks of a
      // compressed image lack most of their fine buckets.
      for (int y = 0; y < box; y++) std::fill_n(corner + static_cast<long>(y) * ww, box, short(0));
      for (int j = 0; j < nbuckets; j++) {
        if (!block.groups[j >> 4]) {
          // Jumps to the group's last bucket, and the loop's j++ then enters the next group: 16
          // becomes 31, then 32.
          j |= 15; // none of this group
          continue;
        }
        const short* bucket = block.bucket(j);
        if (!bucket) continue;
        const int kmax = std::min(16, ncoef - 16 * j);
        const long* at = place + 16 * j;
        for (int i = 0; i < kmax; i++) corner[at[i]] = bucket[i];
      }
    }
  }

  // Each pass must start on a multiple of r, because the filter takes its first sample as an even
  // one. Moving to buffer coordinates keeps this, as work starts on a multiple of box.
  for (int i = 0, r = box; i < levels; i++, r >>= 1) {
    GRect comp = needed[i];
    comp.xmin &= ~(r - 1);
    comp.ymin &= ~(r - 1);
    comp.xmin -= work.xmin;
    comp.xmax -= work.xmin;
    comp.ymin -= work.ymin;
    comp.ymax -= work.ymin;
    // Reached only at full size, where the fifth pass is replaced by copying each even sample over
    // its 2 x 2 square.
    if (fast && i >= 4) {
      for (int y = comp.ymin; y < comp.ymax; y += 2) {
        short* row0 = buf + static_cast<long>(y) * ww;
        short* row1 = y + 1 < wh ? row0 + ww : nullptr;
        for (int x = comp.xmin; x < comp.xmax; x += 2) {
          const short v = row0[x];
          if (x + 1 < ww) row0[x + 1] = v;
          if (row1) {
            row1[x] = v;
            if (x + 1 < ww) row1[x + 1] = v;
          }
        }
      }
      break;
    }
    // With begin = r and end = r / 2, backward runs the single scale r / 2.
    IWCoeff::backward(buf + static_cast<long>(comp.ymin) * ww + comp.xmin, comp.width(),
                      comp.height(), ww, r, r / 2);
  }

  stride = ww;
  return buf + static_cast<long>(rect.ymin - work.ymin) * ww + (rect.xmin - work.xmin);
}

void IWMap::image(int subsample, const GRect& rect, signed char* out, int row_bytes,
                  int pixel_bytes, bool fast) const {
  IWWorkBuffer& work = IWWorkBuffer::local(0);
  // Its destructor runs after the loops below have read the samples. It trims all three slots of
  // the thread, so large samples in another slot must not be held across this call.
  IWWorkBuffer::Release release;
  int stride = 0;
  const short* samples = reconstruct(subsample, rect, fast, work, stride);
  const int n = rect.width();
  for (int y = 0; y < rect.height(); y++) {
    const short* src = samples + static_cast<long>(y) * stride;
    signed char* dst = out + static_cast<long>(y) * row_bytes;
    if (pixel_bytes == 1) {
      for (int x = 0; x < n; x++) dst[x] = to_byte(src[x]);
    } else {
      for (int x = 0; x < n; x++) dst[static_cast<long>(x) * pixel_bytes] = to_byte(src[x]);
    }
  }
}

short* IWWorkBuffer::get(size_t words) {
  if (buffer.size() < words * sizeof(short)) {
    // The old buffer goes first, so that both are never held together; its contents are lost.
    buffer = GLargeBuffer();
    buffer = GLargeBuffer(words * sizeof(short));
  }
  return static_cast<short*>(buffer.data());
}

void IWWorkBuffer::trim() {
  if (buffer.size() > KEEP_WORDS * sizeof(short)) buffer = GLargeBuffer();
}

IWWorkBuffer& IWWorkBuffer::local(int slot) {
  thread_local IWWorkBuffer buffers[3];
  return buffers[slot];
}

IWWorkBuffer::Release::~Release() {
  for (int i = 0; i < 3; i++) local(i).trim();
}
