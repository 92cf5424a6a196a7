// The adaptive binary arithmetic coder under the bilevel and wavelet codecs:
// a multiplication-free coder on a 16-bit interval with a fixed table of
// probability states. Each decision names a context byte owned by the caller.
#pragma once

#include "io/ByteStream.h"

#include <cstdint>

// Adaptive probability state of one kind of bit: an index into the state
// table whose low bit is the more probable value. Owners start it at 0.
using ZPContext = unsigned char;

class ZPCodec {
public:
  // Made on a stream positioned at the first coded byte. A decoder reads the
  // first bytes at once; an encoder writes through the stream as bits settle.
  ZPCodec(ByteStream& stream, bool encoding);
  // An encoder flushes its last bits (errors are swallowed here: call flush()
  // first to see them).
  ~ZPCodec();
  ZPCodec(const ZPCodec&) = delete;
  ZPCodec& operator=(const ZPCodec&) = delete;

  bool is_encoding() const { return encoding; }

  // Decodes one bit in ctx and adapts ctx. The fast path (a more probable
  // symbol that needs no renormalisation) is one lookup, one add, one compare.
  int decode_bit(ZPContext& ctx) {
    uint32_t z = interval + p[ctx];
    if (z <= fast_limit) {
      interval = z;
      return ctx & 1;
    }
    return decode_slow(ctx, z);
  }
  // Decodes one bit of probability close to 1/2 without an adaptive context.
  int decode_raw() {
    ZPContext scratch = 0;
    return decode_slow(scratch, 0x8000 + (interval >> 1));
  }

  // Encoding direction ("ZPCodec has not been created for encoding" on a
  // decoder; "ZPCodec write error" when the stream refuses a byte).
  void encode_bit(int bit, ZPContext& ctx) {
    // The common case, a more probable symbol that needs no renormalisation,
    // only grows the interval.
    const uint32_t z = interval + p[ctx];
    if (encoding && (bit != 0) == ((ctx & 1) != 0) && z < 0x8000) {
      interval = z;
      return;
    }
    encode_slow(bit, ctx, z);
  }
  // Codes `count` equal decisions in ctx, exactly as that many calls of
  // encode_bit would, but steps over the stretches of more probable symbols
  // that need no renormalisation in one go (long white runs of a page).
  void encode_run(int bit, ZPContext& ctx, long long count);
  void encode_raw(int bit);
  // Writes the last bits of an encoder; later output is suppressed. Nothing
  // for a decoder. Called by the destructor when not called before.
  void flush();

  // Number of consecutive one bits of x (16-bit) from bit 15 downward.
  static int count_leading_ones(uint32_t x) {
    return x >= 0xFF00 ? 8 + leading_ones[x & 0xFF] : leading_ones[x >> 8];
  }

  struct Table {
    uint16_t p, m;
    uint8_t next_mps, next_lps;
  };
  static const Table default_table[256];

private:
  ByteStream& stream;
  bool encoding;
  bool flushed = false;

  uint32_t interval = 0;   // A register, below 0x10000
  uint32_t code = 0;       // C register (decoder): the next 16 code bits
  uint32_t fast_limit = 0; // min(code, 0x7FFF)
  uint32_t bit_buffer = 0; // decoder: unread input bits; encoder: settling bits
  int buffered_bits = 0;
  int eof_slack = 25; // decoder: missing bytes still tolerated; encoder: bits to drop

  // Encoder state.
  uint32_t pending = 0; // carry-propagation word
  uint32_t run = 0;     // pending zero bits
  unsigned out_byte = 0;
  int out_count = 0;

  // The codec's copy of the state table.
  uint32_t p[256];
  uint32_t m[256];
  uint8_t next_mps[256];
  uint8_t next_lps[256];

  static const uint8_t leading_ones[256];

  int decode_slow(ZPContext& ctx, uint32_t z);
  void refill();
  void start_decoding();

  void require_encoder() const;
  void encode_slow(int bit, ZPContext& ctx, uint32_t z);
  void encode_mps(ZPContext& ctx, uint32_t z);
  void encode_lps(ZPContext& ctx, uint32_t z);
  void emit(uint32_t b);
  void emit_pending();
  void output_bit(unsigned bit);
};
