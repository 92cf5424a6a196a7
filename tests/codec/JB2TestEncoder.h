// A raw record writer for decoder tests. Unlike JB2RecordEncoder it writes
// any record type and any number in any order, so it also makes the streams
// the record encoder refuses to write: records before the start, copies from
// an empty library, sizes past the decoder's limits, a STOP record with
// records after it. The numbers go through the library's own number coder.
#pragma once

#include "codec/JB2CodingState.h"
#include "codec/ZPCodec.h"
#include "common/BufferStream.h"

#include <vector>

class JB2TestEncoder : public JB2CodingState {
public:
  JB2TestEncoder() : zp(out, true) {}

  // The number contexts the tests write in.
  enum Kind { RECORD_TYPE, IMAGE_SIZE, COMMENT_BYTE, MATCH_INDEX, ABS_SIZE_X, ABS_SIZE_Y, KINDS };

  void num(int v, int low, int high, Kind kind) { write_num(zp, v, low, high, roots[kind]); }
  void type(int t) { num(t, START, END, RECORD_TYPE); }
  // A START record with any page size.
  void start(int w, int h, bool lossless = true) {
    type(START);
    num(w, 0, BIG, IMAGE_SIZE);
    num(h, 0, BIG, IMAGE_SIZE);
    zp.encode_bit(lossless ? 1 : 0, ctx_refinement_flag);
  }
  void abs_size(int w, int h) {
    num(w, 0, BIG, ABS_SIZE_X);
    num(h, 0, BIG, ABS_SIZE_Y);
  }

  std::vector<unsigned char> finish() {
    zp.flush();
    return out.data;
  }

  BufferStream out;
  ZPCodec zp;

private:
  int roots[KINDS] = {};
};
