// What the decoder and the encoder of the bilevel record stream keep in step:
// the record types, the adaptive number coder with its context tree, the
// number and pixel contexts, the black-pixel boxes of library shapes and the
// placement history. Each side takes or makes the same decisions in the same
// contexts; only where a decision comes from differs.
#pragma once

#include "codec/ZPCodec.h"
#include "image/GBitmap.h"

#include <vector>

class JB2CodingState {
public:
  // Record types.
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

  // Cells of the number-context tree; once they are all in use, new numbers
  // share the overflow cell.
  static constexpr int CELLS = 20002;

protected:
  JB2CodingState();

  // The widest range of sizes and position differences.
  static constexpr int BIG = 0x3FFFF;

  // The black pixels' bounding box of a shape (rows counted from the bottom);
  // all zero for a white shape.
  struct Box {
    int top = 0, left = 0, right = 0, bottom = 0;
  };
  static Box compute_box(const GBitmap& bitmap);

  // The number coder: a value in low..high, found by a binary search whose
  // decisions (those the range does not force) are coded in the cells of the
  // tree below `root`, made on first use. read_num takes the decisions from
  // zp; write_num writes those that lead to value.
  int read_num(ZPCodec& zp, int low, int high, int& root);
  void write_num(ZPCodec& zp, int value, int low, int high, int& root);

  // The START record: page size and a fresh placement history.
  void start_page(int width, int height);
  // History updates for a shape of `columns` placed with its lower-left
  // pixel at 1-based (left1, bottom1): first on a new row, or next on the
  // current row.
  void place_on_new_row(long long left1, long long bottom1, int columns);
  void place_on_row(long long left1, long long bottom1, int columns);

  // Cells of the tree in use (cell 0 means "not made yet", cell 1 is the
  // overflow cell).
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

  // Placement history, 1-based page coordinates (64-bit: sums of many
  // differences never overflow).
  long long prev_left = 0, prev_right = 0, prev_bottom = 0, row_left = 0, row_bottom = 0;
  long long bottom_history[3] = {0, 0, 0};
  int history_pos = 0;

  int image_columns = 0, image_rows = 0;
  bool started = false;

private:
  // decide(ZPContext& cell, int cutoff, bool negative) takes the decision
  // "value >= cutoff" for the value, or for -value - 1 once negative.
  template <class Decide> int code_num(int low, int high, int& root, Decide&& decide);

  std::vector<ZPContext> cell_bit;
  std::vector<int> cell_left, cell_right;
};
