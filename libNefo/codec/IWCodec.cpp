/*
 * Decodes one slice by running the block walk inherited from IWSliceState with a reader that
 * answers each of its questions from the ZPCodec stream.
 */
#include "codec/IWCodec.h"

namespace {

// Every decision of a slice, read from the stream.
struct SliceReader {
  ZPCodec& zp;

  bool any_new(ZPContext& ctx) { return zp.decode_bit(ctx) != 0; }
  bool bucket_new(int, ZPContext& ctx) { return zp.decode_bit(ctx) != 0; }
  bool coefficient_new(int, int, ZPContext& ctx, int) { return zp.decode_bit(ctx) != 0; }
  bool negative(int, int) { return zp.decode_raw() != 0; }
  // Outside the context the bit is read raw, and ctx is left untouched.
  bool refine_up(int, int, bool in_context, ZPContext& ctx, int, int) {
    return (in_context ? zp.decode_bit(ctx) : zp.decode_raw()) != 0;
  }
};

} // namespace

IWCodec::IWCodec(IWMap& m) : IWSliceState(m) {}

int IWCodec::code_slice(ZPCodec& zp) {
  SliceReader reader{zp};
  return code_slice_blocks(
      [&](int b, int first, int count) { code_buckets(reader, b, first, count); });
}
