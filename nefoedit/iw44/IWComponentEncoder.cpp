/*
 * Codes one component's wavelet coefficients slice by slice on top of the state kept by
 * IWSliceState. encode_slice gives each block to a SliceWriter, which takes every decision from
 * the true coefficients, writes it to the ZP coder and returns the same answer to code_buckets.
 * The bit written and the value returned must stay equal, or the coded map would no longer match
 * what a decoder rebuilds.
 */
#include "iw44/IWComponentEncoder.h"

#include <cstdlib>
#include <utility>

// Every decision of a slice, taken from the true coefficients of one block
// and written; the coded map changes exactly as the decoder's will.
struct IWComponentEncoder::SliceWriter {
  const IWComponentEncoder& encoder;
  ZPCodec& zp;
  int block, first, count;
  // The true coefficients of bucket `first` of the block.
  const short* src;

  // With held_from at 5, blocks 0 to 4 code as usual and later ones answer no to new coefficients;
  // refine_up does not ask, so values already coded still gain precision.
  bool held() const { return encoder.held_from >= 0 && block >= encoder.held_from; }
  bool any_new(ZPContext& ctx) {
    bool any = false;
    if (held()) {
      zp.encode_bit(0, ctx);
      return false;
    }
    for (int j = 0; j < count && !any; j++)
      any = (encoder.bucket_flags[j] & IWSliceState::PENDING) &&
            encoder.bucket_gets_new(block, first, j);
    zp.encode_bit(any ? 1 : 0, ctx);
    return any;
  }
  bool bucket_new(int j, ZPContext& ctx) {
    const bool gets_new = !held() && encoder.bucket_gets_new(block, first, j);
    zp.encode_bit(gets_new ? 1 : 0, ctx);
    return gets_new;
  }
  bool coefficient_new(int j, int i, ZPContext& ctx, int threshold) {
    const bool significant = !held() && std::abs(static_cast<int>(src[16 * j + i])) >= threshold;
    zp.encode_bit(significant ? 1 : 0, ctx);
    return significant;
  }
  bool negative(int j, int i) {
    const bool negative = src[16 * j + i] < 0;
    zp.encode_raw(negative ? 1 : 0);
    return negative;
  }
  // The bit that brings the coded magnitude closer to the true one.
  bool refine_up(int j, int i, bool in_context, ZPContext& ctx, int up, int down) {
    const int target = std::abs(static_cast<int>(src[16 * j + i]));
    // A tie goes up: for a true magnitude of 100 with up 104 and down 96, the bit is 1.
    const int bit = std::abs(target - up) <= std::abs(target - down) ? 1 : 0;
    if (in_context)
      zp.encode_bit(bit, ctx);
    else
      zp.encode_raw(bit);
    return bit != 0;
  }
};

IWComponentEncoder::IWComponentEncoder(IWMap& coded, std::vector<short> coefficients)
    : IWSliceState(coded), source(std::move(coefficients)) {
  // Gives every block exactly 1024 values, since the lookups index by block without a bounds
  // check.
  source.resize(static_cast<size_t>(map.get_block_count()) * 1024, 0);
}

// The coefficient flags are indexed by j alone, so they must already describe block b and this
// band.
bool IWComponentEncoder::bucket_gets_new(int b, int first, int j) const {
  const bool exists = map.get_blocks()[b].bucket(first + j) != nullptr;
  const unsigned char* cf = coefficient_flags + 16 * j;
  const short* src = source.data() + static_cast<size_t>(b) * 1024 + 16 * (first + j);
  const int band = get_current_band();
  for (int i = 0; i < 16; i++) {
    const bool pending = exists ? (cf[i] & PENDING) != 0 : !(cf[i] & INACTIVE);
    if (pending && std::abs(static_cast<int>(src[i])) >= threshold(band, i)) return true;
  }
  return false;
}

int IWComponentEncoder::encode_slice(ZPCodec& zp) {
  return code_slice_blocks([&](int b, int first, int count) {
    SliceWriter writer{*this, zp,    b,
                       first, count, source.data() + static_cast<size_t>(b) * 1024 + 16 * first};
    code_buckets(writer, b, first, count);
  });
}
