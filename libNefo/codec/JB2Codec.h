// Decoder of the bilevel record stream: shapes coded from scratch or as
// refinements of library shapes, copies, and their placements on the page.
#pragma once

#include "codec/JB2CodingState.h"
#include "codec/JB2Image.h"
#include "codec/ZPCodec.h"

#include <algorithm>
#include <vector>

class JB2Codec : public JB2CodingState {
public:
  // Limits that keep hostile streams from huge allocations or endless work
  // (a skewed context decodes many decisions per input bit):
  // - page and shape sizes at most 65535 in each direction;
  // - shape pixels coded, and shape pixels placed on the page, each at most
  //   min(pixel budget, 2^22 + 2 * width * height) over the stream, where
  //   the pixel budget is MAX_PIXELS unless lowered by set_pixel_budget;
  //   every record also counts RECORD_COST pixels of the coded budget;
  // - comment bytes at most MAX_COMMENT_BYTES over the stream.
  // Past a limit decoding fails with
  // "Corrupted file: JB2 data exceed the decoding limits".
  static constexpr int MAX_DIMENSION = 0xFFFF;
  static constexpr long long RECORD_COST = 64;
  static constexpr long long MAX_PIXELS = 1LL << 28;
  static constexpr long long MAX_COMMENT_BYTES = 1 << 20;

  // Only decoding is supported: code() on an encoding codec throws
  // "(JB2Codec::code) Encoding is not supported".
  JB2Codec(ByteStream& stream, bool encoding = false);
  JB2Codec(const JB2Codec&) = delete;
  JB2Codec& operator=(const JB2Codec&) = delete;

  // Lowers the pixel budget (for callers short of memory or time).
  void set_pixel_budget(long long pixels) { pixel_budget = std::min(pixel_budget, pixels); }

  // Decodes the whole record stream into image (once per codec).
  void code(JB2Image* image);

  // Pixel coding of one shape (the bitmap's size is set).
  void decode_direct(GBitmap& bitmap);
  void decode_refinement(GBitmap& bitmap, const GBitmap& reference, int library_number);

  // The adaptive number coder (decoding): a value in low..high.
  int decode_num(int low, int high, int& root);

private:
  bool encoding;
  ZPCodec zp;

  std::vector<int> library_to_shape;
  std::vector<int> shape_to_library;
  std::vector<Box> library_boxes;

  bool lossless_refinement = false;

  long long pixel_budget = MAX_PIXELS;
  long long coded_pixels = 0, placed_pixels = 0, comment_bytes = 0;

  bool decode_record(JB2Image& image);
  int library_shape(int library_number) const;
  void check_shape_size(long long rows, long long columns);
  void count_pixels(long long& counter, long long pixels) const;
  void decode_relative_location(int rows, int columns, long long& left, long long& bottom);
  void decode_absolute_location(int rows, long long& left, long long& bottom);
};
