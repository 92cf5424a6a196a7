// A minimal record writer for tests: the mirror of the decoder's number coder
// and direct pixel coding, enough to build small (and damaged) streams.
#pragma once

#include "codec/ZPCodec.h"
#include "common/BufferStream.h"

#include <string>
#include <vector>

class JB2TestEncoder {
public:
  JB2TestEncoder() : zp(out, true), cell_bit(20002, 0), cell_left(20002, 0), cell_right(20002, 0) {
    cell_left[1] = cell_right[1] = 1;
  }

  // Number contexts, in the decoder's order of kinds.
  enum Kind {
    RECORD_TYPE,
    IMAGE_SIZE,
    COMMENT_LENGTH,
    COMMENT_BYTE,
    MATCH_INDEX,
    ABS_LOC_X,
    ABS_LOC_Y,
    ABS_SIZE_X,
    ABS_SIZE_Y,
    REL_LOC_X_CURRENT,
    REL_LOC_X_ROW,
    REL_LOC_Y_CURRENT,
    REL_LOC_Y_ROW,
    KINDS
  };

  void num(int v, int low, int high, Kind kind) {
    int* ctx = &roots[kind];
    int cutoff = 0, phase = 1, range = -1;
    while (range != 1) {
      if (*ctx == 0) *ctx = cell_count < 20002 ? cell_count++ : 1;
      bool decision = low >= cutoff || (high >= cutoff && v >= cutoff);
      if (low < cutoff && high >= cutoff) zp.encode_bit(decision, cell_bit[*ctx]);
      ctx = decision ? &cell_right[*ctx] : &cell_left[*ctx];
      switch (phase) {
      case 1:
        if (!decision) {
          int t = -high - 1;
          high = -low - 1;
          low = t;
          v = -v - 1;
        }
        phase = 2;
        cutoff = 1;
        break;
      case 2:
        if (decision) {
          cutoff = 2 * cutoff + 1;
        } else {
          range = (cutoff + 1) / 2;
          cutoff = range == 1 ? 0 : cutoff - range / 2;
          phase = 3;
        }
        break;
      default:
        range /= 2;
        if (range != 1)
          cutoff += decision ? range / 2 : -(range / 2);
        else if (!decision)
          cutoff -= 1;
      }
    }
  }

  void start(int w, int h, int lossless = 1) {
    num(0, 0, 11, RECORD_TYPE);
    num(w, 0, 0x3FFFF, IMAGE_SIZE);
    num(h, 0, 0x3FFFF, IMAGE_SIZE);
    zp.encode_bit(lossless, refinement_flag);
  }
  void type(int t) { num(t, 0, 11, RECORD_TYPE); }
  void abs_size(int w, int h) {
    num(w, 0, 0x3FFFF, ABS_SIZE_X);
    num(h, 0, 0x3FFFF, ABS_SIZE_Y);
  }
  // Direct coding of rows given top row first ('X' black).
  void direct(const std::vector<std::string>& rows) {
    int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
    auto px = [&](int y, int x) -> unsigned {
      if (y < 0 || y >= h || x < 0 || x >= w) return 0;
      return rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == 'X';
    };
    for (int y = h - 1; y >= 0; --y)
      for (int x = 0; x < w; ++x) {
        unsigned ctx = (px(y + 2, x - 1) << 9) | (px(y + 2, x) << 8) | (px(y + 2, x + 1) << 7) |
                       (px(y + 1, x - 2) << 6) | (px(y + 1, x - 1) << 5) | (px(y + 1, x) << 4) |
                       (px(y + 1, x + 1) << 3) | (px(y + 1, x + 2) << 2) | (px(y, x - 2) << 1) |
                       px(y, x - 1);
        zp.encode_bit(static_cast<int>(px(y, x)), direct_ctx[ctx]);
      }
  }
  // A relative location coded as a new row with the given differences.
  void new_row_location(int dx, int dy) {
    zp.encode_bit(1, new_row);
    num(dx, -0x3FFFF, 0x3FFFF, REL_LOC_X_ROW);
    num(dy, -0x3FFFF, 0x3FFFF, REL_LOC_Y_ROW);
  }
  void same_row_location(int dx, int dy) {
    zp.encode_bit(0, new_row);
    num(dx, -0x3FFFF, 0x3FFFF, REL_LOC_X_CURRENT);
    num(dy, -0x3FFFF, 0x3FFFF, REL_LOC_Y_CURRENT);
  }
  void comment(const std::string& text) {
    type(10);
    num(static_cast<int>(text.size()), 0, 0x3FFFF, COMMENT_LENGTH);
    for (unsigned char c : text) num(c, 0, 255, COMMENT_BYTE);
  }

  std::vector<unsigned char> finish() {
    zp.flush();
    return out.data;
  }

  BufferStream out;
  ZPCodec zp;

private:
  std::vector<ZPContext> cell_bit;
  std::vector<int> cell_left, cell_right;
  int cell_count = 2;
  int roots[KINDS] = {};
  ZPContext refinement_flag = 0, new_row = 0;
  ZPContext direct_ctx[1024] = {};
};
