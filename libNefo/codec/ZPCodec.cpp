/*
 * Adaptive binary arithmetic coder: it codes single bits, each under a context that is a table
 * index and whose low bit is the predicted bit. A decoder fills code and bit_buffer on
 * construction, and decode_slow handles steps that renormalise or meet the unexpected bit. An
 * encoder grows interval, sends settled digits through emit_pending and emit to output_bit, and
 * ends with flush. Both directions must adapt contexts and shift at the same points, or the
 * decoder loses step. They share bit_buffer and eof_slack, with different meanings.
 */
#include "codec/ZPCodec.h"

#include <algorithm>

namespace {

// Keeps the interval of the more probable symbol from shrinking below the
// less probable one when z approaches the top of the range.
constexpr uint32_t guard(uint32_t z, uint32_t interval) {
  // A z below 0x8000 passes unchanged, and a larger one stays at or above 0x8000. For z 0xC000 and
  // interval 0x7000, d is 0x6000 + 0x4C00 = 0xAC00, which leaves 0x5400 to the less probable
  // symbol.
  uint32_t d = 0x6000 + ((z + interval) >> 2);
  return z > d ? d : z;
}

} // namespace

// Leading one bits of each byte, from bit 7 down.
const uint8_t ZPCodec::leading_ones[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 7, 8,
};

// Indexed by context. p is the step added to interval for the expected bit, and m is the interval
// from which a renormalising expected bit also adapts the context; with m zero it adapts at every
// such step. Encoder and decoder need identical rows.
const ZPCodec::Table ZPCodec::default_table[256] = {
    {0x8000, 0x0000, 84, 145},  {0x8000, 0x0000, 3, 4},     {0x8000, 0x0000, 4, 3},
    {0x6BBD, 0x10A5, 5, 1},     {0x6BBD, 0x10A5, 6, 2},     {0x5D45, 0x1F28, 7, 3},
    {0x5D45, 0x1F28, 8, 4},     {0x51B9, 0x2BD3, 9, 5},     {0x51B9, 0x2BD3, 10, 6},
    {0x4813, 0x36E3, 11, 7},    {0x4813, 0x36E3, 12, 8},    {0x3FD5, 0x408C, 13, 9},
    {0x3FD5, 0x408C, 14, 10},   {0x38B1, 0x48FD, 15, 11},   {0x38B1, 0x48FD, 16, 12},
    {0x3275, 0x505D, 17, 13},   {0x3275, 0x505D, 18, 14},   {0x2CFD, 0x56D0, 19, 15},
    {0x2CFD, 0x56D0, 20, 16},   {0x2825, 0x5C71, 21, 17},   {0x2825, 0x5C71, 22, 18},
    {0x23AB, 0x615B, 23, 19},   {0x23AB, 0x615B, 24, 20},   {0x1F87, 0x65A5, 25, 21},
    {0x1F87, 0x65A5, 26, 22},   {0x1BBB, 0x6962, 27, 23},   {0x1BBB, 0x6962, 28, 24},
    {0x1845, 0x6CA2, 29, 25},   {0x1845, 0x6CA2, 30, 26},   {0x1523, 0x6F74, 31, 27},
    {0x1523, 0x6F74, 32, 28},   {0x1253, 0x71E6, 33, 29},   {0x1253, 0x71E6, 34, 30},
    {0x0FCF, 0x7404, 35, 31},   {0x0FCF, 0x7404, 36, 32},   {0x0D95, 0x75D6, 37, 33},
    {0x0D95, 0x75D6, 38, 34},   {0x0B9D, 0x7768, 39, 35},   {0x0B9D, 0x7768, 40, 36},
    {0x09E3, 0x78C2, 41, 37},   {0x09E3, 0x78C2, 42, 38},   {0x0861, 0x79EA, 43, 39},
    {0x0861, 0x79EA, 44, 40},   {0x0711, 0x7AE7, 45, 41},   {0x0711, 0x7AE7, 46, 42},
    {0x05F1, 0x7BBE, 47, 43},   {0x05F1, 0x7BBE, 48, 44},   {0x04F9, 0x7C75, 49, 45},
    {0x04F9, 0x7C75, 50, 46},   {0x0425, 0x7D0F, 51, 47},   {0x0425, 0x7D0F, 52, 48},
    {0x0371, 0x7D91, 53, 49},   {0x0371, 0x7D91, 54, 50},   {0x02D9, 0x7DFE, 55, 51},
    {0x02D9, 0x7DFE, 56, 52},   {0x0259, 0x7E5A, 57, 53},   {0x0259, 0x7E5A, 58, 54},
    {0x01ED, 0x7EA6, 59, 55},   {0x01ED, 0x7EA6, 60, 56},   {0x0193, 0x7EE6, 61, 57},
    {0x0193, 0x7EE6, 62, 58},   {0x0149, 0x7F1A, 63, 59},   {0x0149, 0x7F1A, 64, 60},
    {0x010B, 0x7F45, 65, 61},   {0x010B, 0x7F45, 66, 62},   {0x00D5, 0x7F6B, 67, 63},
    {0x00D5, 0x7F6B, 68, 64},   {0x00A5, 0x7F8D, 69, 65},   {0x00A5, 0x7F8D, 70, 66},
    {0x007B, 0x7FAA, 71, 67},   {0x007B, 0x7FAA, 72, 68},   {0x0057, 0x7FC3, 73, 69},
    {0x0057, 0x7FC3, 74, 70},   {0x003B, 0x7FD7, 75, 71},   {0x003B, 0x7FD7, 76, 72},
    {0x0023, 0x7FE7, 77, 73},   {0x0023, 0x7FE7, 78, 74},   {0x0013, 0x7FF2, 79, 75},
    {0x0013, 0x7FF2, 80, 76},   {0x0007, 0x7FFA, 81, 77},   {0x0007, 0x7FFA, 82, 78},
    {0x0001, 0x7FFF, 81, 79},   {0x0001, 0x7FFF, 82, 80},   {0x5695, 0x0000, 9, 85},
    {0x24EE, 0x0000, 86, 226},  {0x8000, 0x0000, 5, 6},     {0x0D30, 0x0000, 88, 176},
    {0x481A, 0x0000, 89, 143},  {0x0481, 0x0000, 90, 138},  {0x3579, 0x0000, 91, 141},
    {0x017A, 0x0000, 92, 112},  {0x24EF, 0x0000, 93, 135},  {0x007B, 0x0000, 94, 104},
    {0x1978, 0x0000, 95, 133},  {0x0028, 0x0000, 96, 100},  {0x10CA, 0x0000, 97, 129},
    {0x000D, 0x0000, 82, 98},   {0x0B5D, 0x0000, 99, 127},  {0x0034, 0x0000, 76, 72},
    {0x078A, 0x0000, 101, 125}, {0x00A0, 0x0000, 70, 102},  {0x050F, 0x0000, 103, 123},
    {0x0117, 0x0000, 66, 60},   {0x0358, 0x0000, 105, 121}, {0x01EA, 0x0000, 106, 110},
    {0x0234, 0x0000, 107, 119}, {0x0144, 0x0000, 66, 108},  {0x0173, 0x0000, 109, 117},
    {0x0234, 0x0000, 60, 54},   {0x00F5, 0x0000, 111, 115}, {0x0353, 0x0000, 56, 48},
    {0x00A1, 0x0000, 69, 113},  {0x05C5, 0x0000, 114, 134}, {0x011A, 0x0000, 65, 59},
    {0x03CF, 0x0000, 116, 132}, {0x01AA, 0x0000, 61, 55},   {0x0285, 0x0000, 118, 130},
    {0x0286, 0x0000, 57, 51},   {0x01AB, 0x0000, 120, 128}, {0x03D3, 0x0000, 53, 47},
    {0x011A, 0x0000, 122, 126}, {0x05C5, 0x0000, 49, 41},   {0x00BA, 0x0000, 124, 62},
    {0x08AD, 0x0000, 43, 37},   {0x007A, 0x0000, 72, 66},   {0x0CCC, 0x0000, 39, 31},
    {0x01EB, 0x0000, 60, 54},   {0x1302, 0x0000, 33, 25},   {0x02E6, 0x0000, 56, 50},
    {0x1B81, 0x0000, 29, 131},  {0x045E, 0x0000, 52, 46},   {0x24EF, 0x0000, 23, 17},
    {0x0690, 0x0000, 48, 40},   {0x2865, 0x0000, 23, 15},   {0x09DE, 0x0000, 42, 136},
    {0x3987, 0x0000, 137, 7},   {0x0DC8, 0x0000, 38, 32},   {0x2C99, 0x0000, 21, 139},
    {0x10CA, 0x0000, 140, 172}, {0x3B5F, 0x0000, 15, 9},    {0x0B5D, 0x0000, 142, 170},
    {0x5695, 0x0000, 9, 85},    {0x078A, 0x0000, 144, 168}, {0x8000, 0x0000, 141, 248},
    {0x050F, 0x0000, 146, 166}, {0x24EE, 0x0000, 147, 247}, {0x0358, 0x0000, 148, 164},
    {0x0D30, 0x0000, 149, 197}, {0x0234, 0x0000, 150, 162}, {0x0481, 0x0000, 151, 95},
    {0x0173, 0x0000, 152, 160}, {0x017A, 0x0000, 153, 173}, {0x00F5, 0x0000, 154, 158},
    {0x007B, 0x0000, 155, 165}, {0x00A1, 0x0000, 70, 156},  {0x0028, 0x0000, 157, 161},
    {0x011A, 0x0000, 66, 60},   {0x000D, 0x0000, 81, 159},  {0x01AA, 0x0000, 62, 56},
    {0x0034, 0x0000, 75, 71},   {0x0286, 0x0000, 58, 52},   {0x00A0, 0x0000, 69, 163},
    {0x03D3, 0x0000, 54, 48},   {0x0117, 0x0000, 65, 59},   {0x05C5, 0x0000, 50, 42},
    {0x01EA, 0x0000, 167, 171}, {0x08AD, 0x0000, 44, 38},   {0x0144, 0x0000, 65, 169},
    {0x0CCC, 0x0000, 40, 32},   {0x0234, 0x0000, 59, 53},   {0x1302, 0x0000, 34, 26},
    {0x0353, 0x0000, 55, 47},   {0x1B81, 0x0000, 30, 174},  {0x05C5, 0x0000, 175, 193},
    {0x24EF, 0x0000, 24, 18},   {0x03CF, 0x0000, 177, 191}, {0x2B74, 0x0000, 178, 222},
    {0x0285, 0x0000, 179, 189}, {0x201D, 0x0000, 180, 218}, {0x01AB, 0x0000, 181, 187},
    {0x1715, 0x0000, 182, 216}, {0x011A, 0x0000, 183, 185}, {0x0FB7, 0x0000, 184, 214},
    {0x00BA, 0x0000, 69, 61},   {0x0A67, 0x0000, 186, 212}, {0x01EB, 0x0000, 59, 53},
    {0x06E7, 0x0000, 188, 210}, {0x02E6, 0x0000, 55, 49},   {0x0496, 0x0000, 190, 208},
    {0x045E, 0x0000, 51, 45},   {0x030D, 0x0000, 192, 206}, {0x0690, 0x0000, 47, 39},
    {0x0206, 0x0000, 194, 204}, {0x09DE, 0x0000, 41, 195},  {0x0155, 0x0000, 196, 202},
    {0x0DC8, 0x0000, 37, 31},   {0x00E1, 0x0000, 198, 200}, {0x2B74, 0x0000, 199, 243},
    {0x0094, 0x0000, 72, 64},   {0x201D, 0x0000, 201, 239}, {0x0188, 0x0000, 62, 56},
    {0x1715, 0x0000, 203, 237}, {0x0252, 0x0000, 58, 52},   {0x0FB7, 0x0000, 205, 235},
    {0x0383, 0x0000, 54, 48},   {0x0A67, 0x0000, 207, 233}, {0x0547, 0x0000, 50, 44},
    {0x06E7, 0x0000, 209, 231}, {0x07E2, 0x0000, 46, 38},   {0x0496, 0x0000, 211, 229},
    {0x0BC0, 0x0000, 40, 34},   {0x030D, 0x0000, 213, 227}, {0x1178, 0x0000, 36, 28},
    {0x0206, 0x0000, 215, 225}, {0x19DA, 0x0000, 30, 22},   {0x0155, 0x0000, 217, 223},
    {0x24EF, 0x0000, 26, 16},   {0x00E1, 0x0000, 219, 221}, {0x320E, 0x0000, 20, 220},
    {0x0094, 0x0000, 71, 63},   {0x432A, 0x0000, 14, 8},    {0x0188, 0x0000, 61, 55},
    {0x447D, 0x0000, 14, 224},  {0x0252, 0x0000, 57, 51},   {0x5ECE, 0x0000, 8, 2},
    {0x0383, 0x0000, 53, 47},   {0x8000, 0x0000, 228, 87},  {0x0547, 0x0000, 49, 43},
    {0x481A, 0x0000, 230, 246}, {0x07E2, 0x0000, 45, 37},   {0x3579, 0x0000, 232, 244},
    {0x0BC0, 0x0000, 39, 33},   {0x24EF, 0x0000, 234, 238}, {0x1178, 0x0000, 35, 27},
    {0x1978, 0x0000, 138, 236}, {0x19DA, 0x0000, 29, 21},   {0x2865, 0x0000, 24, 16},
    {0x24EF, 0x0000, 25, 15},   {0x3987, 0x0000, 240, 8},   {0x320E, 0x0000, 19, 241},
    {0x2C99, 0x0000, 22, 242},  {0x432A, 0x0000, 13, 7},    {0x3B5F, 0x0000, 16, 10},
    {0x447D, 0x0000, 13, 245},  {0x5695, 0x0000, 10, 2},    {0x5ECE, 0x0000, 7, 1},
    {0x8000, 0x0000, 244, 83},  {0x8000, 0x0000, 249, 250}, {0x5695, 0x0000, 10, 2},
    {0x481A, 0x0000, 89, 143},  {0x481A, 0x0000, 230, 246}, {0x0000, 0x0000, 0, 0},
    {0x0000, 0x0000, 0, 0},     {0x0000, 0x0000, 0, 0},     {0x0000, 0x0000, 0, 0},
    {0x0000, 0x0000, 0, 0},
};

ZPCodec::ZPCodec(ByteStream& stream, bool encoding) : stream(stream), encoding(encoding) {
  for (int i = 0; i < 256; ++i) {
    p[i] = default_table[i].p;
    m[i] = default_table[i].m;
    next_mps[i] = default_table[i].next_mps;
    next_lps[i] = default_table[i].next_lps;
  }
  if (encoding) {
    interval = 0;
    pending = 0;
    // Twenty-four ones stand for a buffer without real digits, and flush drains until this value
    // returns. eof_slack drops the first 25 output bits: these 24 ones and the 1 that emit writes
    // ahead of them.
    bit_buffer = 0xFFFFFF;
    eof_slack = 25;
  } else {
    // Reads ahead at once, up to 6 bytes (2 into code, 4 into bit_buffer), so the stream must
    // already stand at the start of the coded data.
    start_decoding();
  }
}

ZPCodec::~ZPCodec() {
  try {
    flush();
  } catch (...) {
    // Destructors never throw; callers that care call flush() themselves.
  }
}

// ------------------------------------------------------------------ decoding

void ZPCodec::start_decoding() {
  interval = 0;
  unsigned char bytes[2];
  int got = stream.readall(bytes, 2);
  for (int i = got; i < 2; ++i) bytes[i] = 0xFF;
  code = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
  eof_slack = 25;
  buffered_bits = 0;
  bit_buffer = 0;
  refill();
  // A z up to fast_limit is neither above code nor as large as 0x8000, so the expected bit holds
  // and no renormalisation is due. The limit must be recomputed whenever code changes.
  fast_limit = std::min<uint32_t>(code, 0x7FFF);
}

void ZPCodec::refill() {
  // Reads exactly the bytes that bring the buffer above 24 bits, in one call.
  int want = (32 - buffered_bits) >> 3;
  unsigned char bytes[4];
  int got = stream.readall(bytes, want);
  for (int i = 0; i < want; ++i) {
    // The padding equals the ones an encoder emits once its pending word is zero, so decoding may
    // run past the last byte. With eof_slack at 25, 24 padding bytes pass and the next one throws.
    uint32_t byte = 0xFF;
    if (i < got) {
      byte = bytes[i];
    } else if (--eof_slack <= 0) {
      eof_slack = 0;
      G_THROW_KIND(EndOfData, "EOF");
    }
    bit_buffer = (bit_buffer << 8) | byte;
  }
  buffered_bits += want * 8;
}

// Expects a z that is above code or at least 0x8000. For any other z the single shift at the end
// would drop no top bit and leave interval wrong.
int ZPCodec::decode_slow(ZPContext& ctx, uint32_t z) {
  int bit = ctx & 1;
  z = guard(z, interval);
  if (z > code) {
    // Less probable symbol.
    uint32_t t = 0x10000 - z;
    // Adding 0x10000 - z to both mirrors what encode_lps does to interval and pending. The leading
    // ones of interval then give the whole shift at once: 0xD000 has two and becomes 0x4000, as
    // after two passes of the encoder's loop.
    interval += t;
    code += t;
    ctx = next_lps[ctx];
    int shift = count_leading_ones(interval);
    buffered_bits -= shift;
    interval = (interval << shift) & 0xFFFF;
    code = ((code << shift) & 0xFFFF) | ((bit_buffer >> buffered_bits) & ((1u << shift) - 1));
    // A step can shift out up to 16 bits, so at least 16 must be buffered before the next one.
    if (buffered_bits < 16) refill();
    fast_limit = std::min<uint32_t>(code, 0x7FFF);
    return bit ^ 1;
  }
  // More probable symbol: adapt when the interval before the step was large.
  if (interval >= m[ctx]) ctx = next_mps[ctx];
  // One shift is enough: guard holds z to at most 0xBFFF, and twice that without its top bit is
  // 0x7FFE.
  buffered_bits -= 1;
  interval = (z << 1) & 0xFFFF;
  code = ((code << 1) & 0xFFFF) | ((bit_buffer >> buffered_bits) & 1);
  if (buffered_bits < 16) refill();
  fast_limit = std::min<uint32_t>(code, 0x7FFF);
  return bit;
}

// ------------------------------------------------------------------ encoding

void ZPCodec::require_encoder() const {
  if (!encoding) G_THROW("ZPCodec has not been created for encoding");
}

void ZPCodec::encode_slow(int bit, ZPContext& ctx, uint32_t z) {
  require_encoder();
  if ((bit != 0) != ((ctx & 1) != 0))
    encode_lps(ctx, z);
  else if (z >= 0x8000)
    encode_mps(ctx, z);
  else
    interval = z;
}

void ZPCodec::encode_run(int bit, ZPContext& ctx, long long count) {
  require_encoder();
  while (count > 0) {
    if ((bit != 0) == ((ctx & 1) != 0)) {
      // Steps that stay below 0x8000 each add p[ctx] and change nothing else.
      const uint32_t step = p[ctx];
      // With interval 0x7000 and step 0x100 this is 0xFFF / 0x100 = 15 steps, up to 0x7F00; the
      // sixteenth would reach 0x8000 and goes through encode_bit. A zero step never gets there, so
      // the whole run is quiet.
      long long quiet = step ? (0x7FFF - static_cast<long long>(interval)) / step : count;
      quiet = std::clamp(quiet, 0LL, count);
      interval += static_cast<uint32_t>(quiet) * step;
      count -= quiet;
      if (count == 0) break;
    }
    encode_bit(bit, ctx);
    --count;
  }
}

void ZPCodec::encode_raw(int bit) {
  require_encoder();
  ZPContext scratch = 0;
  // Halfway between interval and 0x10000: interval 0x4000 gives 0xA000, which guard then lowers to
  // 0x9800. scratch starts at 0, so a 0 is the expected bit, and its adaptation is thrown away.
  uint32_t z = 0x8000 + (interval >> 1);
  if (bit)
    encode_lps(scratch, z);
  else
    encode_mps(scratch, z);
}

void ZPCodec::encode_mps(ZPContext& ctx, uint32_t z) {
  z = guard(z, interval);
  // Must test the interval from before this step, as decode_slow does; tested after the assignment
  // below, the two sides would adapt at different points.
  if (interval >= m[ctx]) ctx = next_mps[ctx];
  interval = z;
  if (interval >= 0x8000) {
    emit_pending();
    interval = (interval << 1) & 0xFFFF;
  }
}

void ZPCodec::encode_lps(ZPContext& ctx, uint32_t z) {
  z = guard(z, interval);
  ctx = next_lps[ctx];
  uint32_t t = 0x10000 - z;
  // pending may pass 0xFFFF here. The excess is a carry into digits already emitted, and
  // emit_pending must see it before masking the word.
  pending += t;
  interval += t;
  while (interval >= 0x8000) {
    emit_pending();
    interval = (interval << 1) & 0xFFFF;
  }
}

// Emits the top bit of the pending word (with its carry) and shifts it out.
void ZPCodec::emit_pending() {
  // Digits leave inverted: 0x5000 gives 1, 0x9000 gives 0, and 0x12000, which carries, gives 1 - 2
  // = -1.
  emit(1 - (pending >> 15));
  pending = (pending << 1) & 0xFFFF;
}

void ZPCodec::emit(uint32_t b) {
  // b may be 0, 1 or "-1" (all ones) when a carry propagates.
  bit_buffer = (bit_buffer << 1) + b;
  // One 1 followed by run zeros is always held back. A new 1 confirms them, so they are written
  // out; a 0 lengthens the run; 0xFF is a borrow, which turns a held 1 0 0 into 0 1 1. After a 1
  // or a borrow, a new 1 is held.
  uint32_t c = bit_buffer >> 24;
  bit_buffer &= 0xFFFFFF;
  if (c == 1) {
    output_bit(1);
    for (; run > 0; --run) output_bit(0);
  } else if (c == 0xFF) {
    output_bit(0);
    for (; run > 0; --run) output_bit(1);
  } else {
    run += 1;
  }
}

void ZPCodec::output_bit(unsigned bit) {
  // Counts down over the leading filler bits, then lets bits through. The value 255 never counts
  // down, so everything after flush is dropped.
  if (eof_slack > 0) {
    if (eof_slack < 255) --eof_slack;
    return;
  }
  out_byte = (out_byte << 1) | (bit & 1);
  if (++out_count == 8) {
    unsigned char byte = static_cast<unsigned char>(out_byte);
    out_byte = 0;
    out_count = 0;
    if (stream.write(&byte, 1) != 1) G_THROW_KIND(InputOutput, "ZPCodec write error");
  }
}

void ZPCodec::flush() {
  if (!encoding || flushed) return;
  // Set before anything is written, so if a write throws, the destructor's call returns at once
  // instead of repeating the tail.
  flushed = true;
  // Rounds pending up to a value that one digit clears: 0x9000 becomes 0x10000 and emits -1,
  // 0x3000 becomes 0x8000 and emits 0, and both leave pending at zero.
  if (pending > 0x8000)
    pending = 0x10000;
  else if (pending > 0)
    pending = 0x8000;
  // Keep going while the pending word holds bits, so that very short
  // messages still decode.
  while (bit_buffer != 0xFFFFFF || pending != 0) emit_pending();
  // Releases the 1 and the zeros that emit still holds. Ones then fill the last byte, matching the
  // decoder's 0xFF padding. If nothing was encoded, eof_slack swallows this 1 and no byte is
  // written.
  output_bit(1);
  for (; run > 0; --run) output_bit(0);
  while (out_count > 0) output_bit(1);
  eof_slack = 255;
}
