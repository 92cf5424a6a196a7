// The wavelet coefficients of one image component and their reconstruction.
#pragma once

#include "core/GLargeBuffer.h"
#include "image/GRect.h"

#include <memory>
#include <vector>

// The 1024 coefficients of one 32x32 block, in 64 buckets of 16. Bucket j
// lives in group j >> 4; groups and buckets are made on demand and a missing
// one reads as zeros.
struct IWBlock {
  short** groups[4] = {nullptr, nullptr, nullptr, nullptr};

  const short* bucket(int j) const {
    short** table = groups[j >> 4];
    return table ? table[j & 15] : nullptr;
  }
  short* bucket(int j) {
    short** table = groups[j >> 4];
    return table ? table[j & 15] : nullptr;
  }
};

// A reconstruction buffer. Each thread keeps a few between renderings
// (fresh pages cost more than reusing warm ones); very large ones are
// released after use.
class IWWorkBuffer {
public:
  // At least `words` samples, holding whatever an earlier use left.
  short* get(size_t words);
  // Frees the buffer when it is larger than worth keeping.
  void trim();
  // This thread's buffer number slot (0..2).
  static IWWorkBuffer& local(int slot);
  // Trims this thread's buffers when it goes out of scope.
  struct Release {
    ~Release();
  };

private:
  static constexpr size_t KEEP_WORDS = size_t(16) << 20;
  GLargeBuffer buffer;
};

class IWMap {
public:
  // Sizes 0..65535; the block table is checked against the allocation limit.
  IWMap(int width, int height);
  ~IWMap();
  IWMap(const IWMap&) = delete;
  IWMap& operator=(const IWMap&) = delete;

  int get_width() const { return width; }
  int get_height() const { return height; }
  int get_block_count() const { return block_count; }
  // Blocks in row-major order, block_width / 32 per row.
  IWBlock* get_blocks() { return blocks.get(); }
  const IWBlock* get_blocks() const { return blocks.get(); }

  // Bucket j of block b, created zero-filled when missing.
  short* make_bucket(int b, int j);
  // A separate map holding the same coefficients.
  std::unique_ptr<IWMap> clone() const;
  // Number of buckets made so far.
  int get_bucket_count() const { return bucket_count; }

  // Reconstructs the whole image: one signed byte per pixel, pixel_bytes
  // apart in a row and row_bytes apart between rows, image row 0 first.
  // `fast` replicates the finest level instead of computing it.
  void image(signed char* out, int row_bytes, int pixel_bytes, bool fast) const;
  // Reconstructs `rect` (in pixels of the image reduced by subsample: 1, 2,
  // 4, 8, 16 or 32), reading only the coefficients and reconstructing only
  // the areas the rectangle depends on.
  void image(int subsample, const GRect& rect, signed char* out, int row_bytes, int pixel_bytes,
             bool fast) const;

  // The reconstruction behind image(subsample, rect, ...): returns the
  // coefficient-domain sample of rect's first pixel, rows `stride` samples
  // apart, inside `work`.
  const short* reconstruct(int subsample, const GRect& rect, bool fast, IWWorkBuffer& work,
                           int& stride) const;
  // A reconstructed sample as the signed output byte.
  static signed char to_byte(int v) {
    return static_cast<signed char>(v >= 8160 ? 127 : (v < -8224 ? -128 : (v + 32) >> 6));
  }

  // Throws the errors of image(subsample, rect, ...) for unusable arguments:
  // "(IWMap::image) Unsupported subsampling factor", "(IWMap::image)
  // Rectangle is empty", "(IWMap::image) Rectangle is out of bounds".
  // Returns the number of levels (5 for subsample 1, 0 for 32).
  int check_rect(int subsample, const GRect& rect) const;

  // Position of coefficient k of a block: row * 32 + column.
  static const short* coefficient_positions();

private:
  void* allocate(size_t bytes);

  int width;
  int height;
  int block_width;
  int block_height;
  int block_count;
  // Zero-filled by calloc, so the pages of untouched blocks cost nothing.
  struct FreeDeleter {
    void operator()(void* p) const;
  };
  std::unique_ptr<IWBlock[], FreeDeleter> blocks;
  int bucket_count = 0;

  // Zero-filled storage of all buckets and tables, released with the map.
  std::vector<GLargeBuffer> pool;
  size_t pool_used = 0;
  size_t pool_chunk = 0;
};
