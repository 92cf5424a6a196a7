// Writer of the bilevel record stream: the exact mirror of JB2Codec's
// decoding (number coder, shape library bookkeeping, placement history and
// pixel context coding), one record per call.
#pragma once

#include "codec/ZPCodec.h"
#include "core/GSmartPointer.h"
#include "image/GBitmap.h"

#include <string>
#include <vector>

class ByteStream;

class JB2RecordEncoder {
public:
  // Record types, as the decoder numbers them.
  enum Type {
    START = 0,
    NEW_SHAPE = 1,
    NEW_SHAPE_LIBRARY_ONLY = 2,
    NEW_SHAPE_IMAGE_ONLY = 3,
    REFINED_SHAPE = 4,
    REFINED_SHAPE_LIBRARY_ONLY = 5,
    REFINED_SHAPE_IMAGE_ONLY = 6,
    COPIED_SHAPE = 7,
    NON_SHAPE_DATA = 8,
    STOP = 9,
    COMMENT = 10,
    END = 11,
  };

  // Writes to out from its current position.
  explicit JB2RecordEncoder(ByteStream& out);
  JB2RecordEncoder(const JB2RecordEncoder&) = delete;
  JB2RecordEncoder& operator=(const JB2RecordEncoder&) = delete;

  // The first record: page size (0..65535 each) and the lossless-refinement
  // flag. Every record below needs it first ("Start record missing").
  void start(int width, int height, bool lossless_refinement);
  void comment(const std::string& text);

  // Positions are the 0-based page coordinates of the lower-left pixel of the
  // shape's bitmap. The shape-defining calls return the new library number,
  // or -1 for the image-only types.
  //
  // NEW_SHAPE, NEW_SHAPE_LIBRARY_ONLY (position ignored) or
  // NEW_SHAPE_IMAGE_ONLY, coded from scratch.
  int new_shape(Type type, const GBitmap& bits, int left = 0, int bottom = 0);
  // REFINED_SHAPE, REFINED_SHAPE_LIBRARY_ONLY (position ignored) or
  // REFINED_SHAPE_IMAGE_ONLY, coded against library shape `match`.
  int refined_shape(Type type, int match, const GBitmap& bits, int left = 0, int bottom = 0);
  // A placement of library shape `match`'s bitmap at (left, bottom).
  void copied_shape(int match, int left, int bottom);
  // Coded from scratch and placed absolutely; the bitmap must lie inside the
  // page ("Non-shape data outside the page").
  void non_shape(const GBitmap& bits, int left, int bottom);
  // Ends the stream (END record) and flushes the coder. No record may follow.
  void end();

  int library_size() const { return static_cast<int>(library.size()); }
  // Cells of the number-context tree in use (at most 20002; once full, all
  // new numbers share one overflow cell, as in the decoder).
  int number_cells() const { return cell_count; }
  // The bitmap of library shape n (with a border of at least 2).
  const GBitmap& library_bitmap(int n) const;

  // Estimated cost in bits of coding bits directly, or as a refinement of
  // library shape `match`, given the current context states (nothing is
  // written or adapted).
  double direct_cost(const GBitmap& bits) const;
  double refinement_cost(int match, const GBitmap& bits) const;

private:
  struct Box {
    int top = 0, left = 0, right = 0, bottom = 0;
  };
  struct LibraryShape {
    GP<GBitmap> bits;
    Box box;
  };

  ZPCodec zp;
  bool started = false;
  bool ended = false;

  static constexpr int CELLS = 20002;
  std::vector<ZPContext> cell_bit;
  std::vector<int> cell_left, cell_right;
  int cell_count = 2;

  int ctx_record_type = 0, ctx_image_size = 0, ctx_comment_length = 0, ctx_comment_byte = 0;
  int ctx_match_index = 0, ctx_abs_loc_x = 0, ctx_abs_loc_y = 0, ctx_abs_size_x = 0,
      ctx_abs_size_y = 0;
  int ctx_rel_loc_x_current = 0, ctx_rel_loc_x_row = 0, ctx_rel_loc_y_current = 0,
      ctx_rel_loc_y_row = 0;
  int ctx_rel_size_x = 0, ctx_rel_size_y = 0;
  ZPContext ctx_refinement_flag = 0, ctx_new_row = 0;
  ZPContext direct_ctx[1024] = {};
  ZPContext refine_ctx[2048] = {};

  std::vector<LibraryShape> library;

  long long prev_left = 0, prev_right = 0, prev_bottom = 0, row_left = 0, row_bottom = 0;
  long long bottom_history[3] = {0, 0, 0};
  int history_pos = 0;
  int image_columns = 0, image_rows = 0;

  void encode_num(int value, int low, int high, int& root);
  void record_type(Type type);
  void require_started() const;
  void shape_size(const GBitmap& bits);
  const LibraryShape& library_shape(int match) const;
  int add_to_library(const GBitmap& bits);
  void relative_location(int rows, int columns, long long left1, long long bottom1);

  void encode_direct(const GBitmap& bits);
  void encode_refinement(const GBitmap& bits, int match);
  static Box compute_box(const GBitmap& bits);
};
