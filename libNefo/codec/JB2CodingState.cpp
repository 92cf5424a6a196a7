/*
 * Codes integers as chains of adaptive binary decisions and keeps the position history of shapes
 * on a page. read_num and write_num run the same code_num and differ only in where a decision
 * comes from, so both sides grow identical context trees if they make the same calls with the same
 * bounds. start_page resets the history, and the two place functions move it on.
 */
#include "codec/JB2CodingState.h"

#include "core/GException.h"

#include <algorithm>

namespace {

long long median3(long long a, long long b, long long c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

JB2CodingState::JB2CodingState() : cell_bit(CELLS, 0), cell_left(CELLS, 0), cell_right(CELLS, 0) {
  // The overflow cell points to itself on both sides.
  cell_left[1] = cell_right[1] = 1;
}

// Starts from an inverted box that the first black pixel replaces; a box still inverted at the end
// means a white shape.
JB2CodingState::Box JB2CodingState::compute_box(const GBitmap& bitmap) {
  Box box;
  int rows = bitmap.rows(), columns = bitmap.columns();
  box.top = 0;
  box.bottom = rows;
  box.left = columns;
  box.right = 0;
  for (int r = 0; r < rows; ++r) {
    const unsigned char* row = bitmap[r];
    for (int c = 0; c < columns; ++c) {
      if (!row[c]) continue;
      box.top = std::max(box.top, r);
      box.bottom = std::min(box.bottom, r);
      box.left = std::min(box.left, c);
      box.right = std::max(box.right, c);
    }
  }
  if (box.top < box.bottom) box.top = box.bottom = 0;
  if (box.right < box.left) box.left = box.right = 0;
  return box;
}

void JB2CodingState::start_page(int width, int height) {
  image_columns = width;
  image_rows = height;
  prev_left = width + 1;
  row_left = 0;
  row_bottom = height;
  prev_right = 0;
  bottom_history[0] = bottom_history[1] = bottom_history[2] = height;
  history_pos = 0;
  started = true;
}

void JB2CodingState::place_on_new_row(long long left1, long long bottom1, int columns) {
  row_left = prev_left = left1;
  prev_right = left1 + columns - 1;
  row_bottom = prev_bottom = bottom1;
  bottom_history[0] = bottom_history[1] = bottom_history[2] = bottom1;
  history_pos = 0;
}

void JB2CodingState::place_on_row(long long left1, long long bottom1, int columns) {
  prev_left = left1;
  prev_right = left1 + columns - 1;
  history_pos = (history_pos + 1) % 3;
  bottom_history[history_pos] = bottom1;
  // The median keeps one raised or lowered shape from moving the base line: after bottoms of 100,
  // a single 92 still gives 100, and a second 92 gives 92.
  prev_bottom = median3(bottom_history[0], bottom_history[1], bottom_history[2]);
}

// Phase 1 settles the sign, phase 2 tries cutoffs 1, 3, 7 and so on until one fails, and phase 3
// halves what remains. For 5 in 0..10 the sign is forced, 1 and 3 pass and 7 fails, leaving 3..6;
// then 5 passes, 6 fails, and 5 is returned.
template <class Decide>
int JB2CodingState::code_num(int low, int high, int& root, Decide&& decide) {
  if (root < 0 || root >= cell_count) G_THROW("(JB2Codec::CodeNum) Illegal NumContext");
  int cutoff = 0, phase = 1, range = -1;
  bool negative = false;
  // Points into cell_left or cell_right after the first step. Both get their full size in the
  // constructor; growing them here would leave ctx dangling.
  int* ctx = &root;
  while (range != 1) {
    if (*ctx == 0) {
      if (cell_count >= CELLS) {
        *ctx = 1;
      } else {
        int cell = cell_count++;
        cell_bit[cell] = 0;
        cell_left[cell] = cell_right[cell] = 0;
        *ctx = cell;
      }
    }
    bool decision;
    // A decision forced by the bounds codes nothing but still steps down the tree, so both sides
    // must pass equal bounds.
    if (low >= cutoff)
      decision = true;
    else if (high >= cutoff)
      decision = decide(cell_bit[*ctx], cutoff, negative);
    else
      decision = false;
    ctx = decision ? &cell_right[*ctx] : &cell_left[*ctx];
    switch (phase) {
    case 1:
      negative = !decision;
      if (negative) {
        // Negative values are searched as -value - 1, which swaps the bounds: -10..-1 becomes
        // 0..9.
        int t = -high - 1;
        high = -low - 1;
        low = t;
      }
      phase = 2;
      cutoff = 1;
      break;
    case 2:
      if (decision) {
        cutoff = 2 * cutoff + 1;
      } else {
        range = (cutoff + 1) / 2;
        if (range == 1)
          cutoff = 0;
        else
          cutoff -= range / 2;
        phase = 3;
      }
      break;
    default:
      range /= 2;
      if (range != 1) {
        if (decision)
          cutoff += range / 2;
        else
          cutoff -= range / 2;
      } else if (!decision) {
        cutoff -= 1;
      }
      break;
    }
  }
  return negative ? -cutoff - 1 : cutoff;
}

int JB2CodingState::read_num(ZPCodec& zp, int low, int high, int& root) {
  return code_num(low, high, root,
                  [&zp](ZPContext& cell, int, bool) { return zp.decode_bit(cell) != 0; });
}

void JB2CodingState::write_num(ZPCodec& zp, int value, int low, int high, int& root) {
  if (value < low || value > high) G_THROW("(JB2Codec::CodeNum) Number is outside the bounds.");
  code_num(low, high, root, [&](ZPContext& cell, int cutoff, bool negative) {
    const bool decision = (negative ? -value - 1 : value) >= cutoff;
    zp.encode_bit(decision ? 1 : 0, cell);
    return decision;
  });
}
