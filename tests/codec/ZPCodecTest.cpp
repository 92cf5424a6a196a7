/*
 * Checks the binary arithmetic coder against reference bytes and against its own decoder. A
 * message is a list of decisions, each coded either in an adaptive context or raw; encode turns it
 * into bytes, and decode walks the same list to know which context comes next. Neither the
 * contexts nor their states are in the stream, so both sides must start from equal states and
 * follow the same order, which is why the round trips keep one context vector for each direction
 * and compare them afterwards. Further tests cover the end of the input, refused writes and runs
 * coded in one call.
 */
#include "codec/ZPCodec.h"
#include "common/BufferStream.h"
#include "common/MiniJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// One decision of a test message: a context number, or -1 for a raw bit.
struct Decision {
  // The value to encode; decode leaves it unread and takes only the context from the message.
  int bit;
  int ctx;
};

// The contexts are updated in place, so the caller can compare the final states. The vector must
// reach past the highest context number in the message.
std::vector<unsigned char> encode(const std::vector<Decision>& message,
                                  std::vector<ZPContext>& ctx) {
  BufferStream out;
  {
    // The inner block ends the codec's life before the bytes are returned; the stream is declared
    // outside it because the codec writes there until then.
    ZPCodec zp(out, true);
    for (const Decision& d : message) {
      if (d.ctx < 0)
        zp.encode_raw(d.bit);
      else
        zp.encode_bit(d.bit, ctx[d.ctx]);
    }
    // The coder holds back bits until they are settled; without the flush the last decisions could
    // be missing from the bytes.
    zp.flush();
  }
  return out.data;
}

// Decodes the message's decisions and returns the decoded bits.
std::vector<int> decode(const std::vector<unsigned char>& bytes,
                        const std::vector<Decision>& message, std::vector<ZPContext>& ctx) {
  BufferStream in(bytes);
  ZPCodec zp(in, false);
  std::vector<int> bits;
  for (const Decision& d : message)
    bits.push_back(d.ctx < 0 ? zp.decode_raw() : zp.decode_bit(ctx[d.ctx]));
  return bits;
}

std::vector<int> bits_of(const std::vector<Decision>& message) {
  std::vector<int> bits;
  for (const Decision& d : message) bits.push_back(d.bit);
  return bits;
}

std::string vectors_path() {
  return std::string(ORVEX_CONFORMANCE_DIR) + "/encoder_vectors.json";
}

} // namespace

TEST(ZPCodec, EncoderReproducesReferenceVectorsAndDecoderInvertsThem) {
  if (!std::filesystem::exists(vectors_path()))
    GTEST_SKIP() << "conformance folder absent: " << vectors_path();
  minijson::Value root = minijson::parse_file(vectors_path());
  const minijson::Value& vectors = root["zp"];
  // With an empty list the loop would check nothing and the test would still pass.
  ASSERT_GT(vectors.size(), 0u);
  for (size_t v = 0; v < vectors.size(); ++v) {
    const minijson::Value& vec = vectors[v];
    SCOPED_TRACE("zp vector " + std::to_string(v));
    const std::string& bits = vec["bits"].string;
    const std::string& ctxs = vec["ctx"].string;
    // The two strings run in parallel, one character per decision. Bits "01" with contexts "ra"
    // give a raw 0 and then a 1 in context 10; a single hex digit allows contexts 0 to 15.
    ASSERT_EQ(bits.size(), ctxs.size());
    std::vector<Decision> message;
    for (size_t i = 0; i < bits.size(); ++i)
      message.push_back(
          {bits[i] - '0', ctxs[i] == 'r' ? -1 : std::stoi(std::string(1, ctxs[i]), nullptr, 16)});
    std::vector<int> expected_final;
    for (size_t i = 0; i < vec["final_contexts"].size(); ++i)
      expected_final.push_back(vec["final_contexts"][i].as_int());

    std::vector<ZPContext> enc_ctx(vec["contexts"].as_int(), 0);
    std::vector<unsigned char> bytes = encode(message, enc_ctx);
    EXPECT_EQ(to_hex(bytes), vec["expected_hex"].string);
    // Widened to int to match the JSON numbers. Equal bytes alone would not show a wrong state
    // reached by the last decision.
    EXPECT_EQ(std::vector<int>(enc_ctx.begin(), enc_ctx.end()), expected_final);

    // The decoder gets the reference bytes, not the encoder's output, so it is tested even when
    // the encoder differs.
    std::vector<ZPContext> dec_ctx(vec["contexts"].as_int(), 0);
    EXPECT_EQ(decode(from_hex(vec["expected_hex"].string), message, dec_ctx), bits_of(message));
    EXPECT_EQ(std::vector<int>(dec_ctx.begin(), dec_ctx.end()), expected_final);
  }
}

// The flush goes on while the pending word holds bits: every short message,
// down to a single decision, decodes back.
TEST(ZPCodec, ShortMessagesRoundTrip) {
  // All 2 + 4 + ... + 1024 = 2046 bit patterns of up to ten decisions, each coded twice.
  for (int length = 1; length <= 10; ++length) {
    for (int pattern = 0; pattern < (1 << length); ++pattern) {
      // The first pass codes all decisions in context 0; the second makes those at odd positions
      // raw.
      for (int raw = 0; raw < 2; ++raw) {
        std::vector<Decision> message;
        for (int i = 0; i < length; ++i)
          message.push_back({(pattern >> i) & 1, raw && (i % 2) ? -1 : 0});
        std::vector<ZPContext> ctx(1, 0), back(1, 0);
        std::vector<unsigned char> bytes = encode(message, ctx);
        ASSERT_EQ(decode(bytes, message, back), bits_of(message))
            << "length " << length << " pattern " << pattern << " raw " << raw;
        ASSERT_EQ(ctx, back);
      }
    }
  }
}

TEST(ZPCodec, RandomMessagesOverManyContextsRoundTrip) {
  // The fixed seed repeats the same generator output on each run, but uniform_real_distribution
  // may turn it into other values in another standard library.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    int contexts = 1 + static_cast<int>(rng() % 300);
    // Per-context bias so that contexts reach both the slow-adapting and the
    // skewed states; every fifth decision is raw.
    std::vector<double> bias(contexts);
    for (double& b : bias) b = std::uniform_real_distribution<double>(0, 1)(rng);
    std::vector<Decision> message;
    int n = 2000 + static_cast<int>(rng() % 20000);
    for (int i = 0; i < n; ++i) {
      if (rng() % 5 == 0) {
        message.push_back({static_cast<int>(rng() & 1), -1});
      } else {
        int c = static_cast<int>(rng() % contexts);
        // The bias is the chance of a 1, so a context with 0.9 sees a 1 in about nine of ten
        // decisions.
        message.push_back({std::uniform_real_distribution<double>(0, 1)(rng) < bias[c] ? 1 : 0, c});
      }
    }
    std::vector<ZPContext> ctx(contexts, 0), back(contexts, 0);
    std::vector<unsigned char> bytes = encode(message, ctx);
    ASSERT_EQ(decode(bytes, message, back), bits_of(message)) << "round " << round;
    ASSERT_EQ(ctx, back);
  }
}

// State 0 is the fresh context. One decision takes it to 84 after a 0 and to 145 after a 1, on
// both sides; the two raw bits that follow check that the coder is still in step after the jump.
TEST(ZPCodec, FirstDecisionInStateZeroMovesToStartupStates) {
  for (int bit = 0; bit < 2; ++bit) {
    std::vector<Decision> message = {{bit, 0}, {0, -1}, {1, -1}};
    std::vector<ZPContext> ctx(1, 0);
    std::vector<unsigned char> bytes = encode(message, ctx);
    EXPECT_EQ(ctx[0], bit == 0 ? 84 : 145);
    std::vector<ZPContext> back(1, 0);
    // Driven by hand instead of through decode, so that the state can be read between decisions.
    BufferStream in(bytes);
    ZPCodec zp(in, false);
    EXPECT_EQ(zp.decode_bit(back[0]), bit);
    EXPECT_EQ(back[0], bit == 0 ? 84 : 145);
    // Raw bits leave the caller's contexts alone.
    EXPECT_EQ(zp.decode_raw(), 0);
    EXPECT_EQ(zp.decode_raw(), 1);
    EXPECT_EQ(back[0], bit == 0 ? 84 : 145);
  }
}

// Counts from bit 15 downwards and stops at the first zero: 0xFF80 has nine leading ones, 0xFEFF
// only seven although more ones follow. The results 7, 8 and 9 lie around the byte boundary.
TEST(ZPCodec, CountLeadingOnes) {
  struct Case {
    uint32_t x;
    int n;
  } cases[] = {{0xFFFF, 16}, {0x7FFF, 0}, {0x8000, 1}, {0xFF00, 8},
               {0xFF80, 9},  {0xFEFF, 7}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ZPCodec::count_leading_ones(c.x), c.n) << std::hex << c.x;
}

// Missing bytes at the end read as 0xFF: 24 are tolerated silently and the
// 25th raises "EOF". The two bytes read at the start are not counted.
TEST(ZPCodec, TwentyFourMissingBytesAreToleratedAndTheNextRaisesEOF) {
  std::mt19937 rng(7);
  // Lengths below, at and above the two bytes that are read at the start.
  for (size_t n : {0, 1, 2, 3, 11}) {
    SCOPED_TRACE("stream of " + std::to_string(n) + " bytes");
    std::vector<unsigned char> data(n);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    std::vector<unsigned char> padded = data;
    // A shorter stream is filled up to the two start bytes before the 24 are added: a stream of 1
    // byte ends its tolerance at 26, one of 11 bytes at 35.
    if (padded.size() < 2) padded.resize(2, 0xFF);
    size_t tolerated_end = padded.size() + 24;
    // The extra 100 bytes let the second decoder read past the limit without meeting its own end,
    // so it shows what the first one should decode and when it should stop.
    padded.resize(tolerated_end + 100, 0xFF);

    BufferStream short_stream(data), long_stream(padded);
    ZPCodec a(short_stream, false), b(long_stream, false);
    std::vector<ZPContext> ca(4, 0), cb(4, 0);
    bool threw = false;
    for (int i = 0; i < 10000 && !threw; ++i) {
      // The padded decoder takes each decision first, so its position before and after tells
      // whether that decision needs the 25th missing byte.
      size_t before = long_stream.pos;
      int bit_b = (i % 3 == 0) ? b.decode_raw() : b.decode_bit(cb[i % 4]);
      try {
        int bit_a = (i % 3 == 0) ? a.decode_raw() : a.decode_bit(ca[i % 4]);
        ASSERT_EQ(bit_a, bit_b) << "decision " << i;
        ASSERT_LE(long_stream.pos, tolerated_end) << "decision " << i << " should have raised";
      } catch (const GException& e) {
        EXPECT_STREQ(e.get_message(), "EOF");
        // Together these two pin the error to the very decision that crosses the limit, neither
        // earlier nor later.
        EXPECT_LE(before, tolerated_end);
        EXPECT_GT(long_stream.pos, tolerated_end);
        threw = true;
      }
    }
    // Guards against a loop that ends without having reached the limit.
    EXPECT_TRUE(threw);
  }
}

TEST(ZPCodec, EncoderErrors) {
  BufferStream in;
  ZPCodec decoder(in, false);
  ZPContext ctx = 0;
  try {
    decoder.encode_bit(1, ctx);
    // FAIL returns from the test instead of throwing a GException, so the handler below cannot
    // hide it.
    FAIL() << "encode_bit on a decoder";
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "ZPCodec has not been created for encoding");
  }

  BufferStream out;
  out.limit_writes = 0;
  ZPCodec encoder(out, true);
  try {
    // The coder buffers its output, so the refused write may surface in any of these calls or in
    // the flush; both stand inside the try.
    for (int i = 0; i < 1000; ++i) encoder.encode_raw(i & 1);
    encoder.flush();
    FAIL() << "write refused but no error";
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), "ZPCodec write error");
  }
}

// Runs of equal decisions coded in one call give the bytes and the context
// states of the same decisions coded one by one: long runs of the more
// probable value (which step over many decisions at once), runs that cross
// renormalisations and state changes, runs of the less probable value, and
// runs of one.
TEST(ZPCodec, RunsCodeLikeTheirSingleDecisions) {
  std::mt19937 rng(99);
  for (int round = 0; round < 30; ++round) {
    struct Run {
      int bit, ctx;
      long long count;
    };
    std::vector<Run> runs;
    const int contexts = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < 200; ++i) {
      // Kind 0 gives runs of one, kind 1 up to 50, and the others up to 5000. Only kind 3 can pick
      // a 1, so 0 tends to become the more probable value and a run of ones often starts against
      // it.
      const int kind = static_cast<int>(rng() % 4);
      const long long count = kind == 0 ? 1 : kind == 1 ? 1 + rng() % 50 : 1 + rng() % 5000;
      runs.push_back(
          {kind == 3 ? static_cast<int>(rng() & 1) : 0, static_cast<int>(rng() % contexts), count});
    }
    BufferStream single, batched;
    std::vector<ZPContext> ctx1(contexts, 0), ctx2(contexts, 0);
    {
      // Each coder has its own stream and contexts and sees the same runs, so any difference comes
      // from encode_run.
      ZPCodec a(single, true), b(batched, true);
      for (const Run& r : runs) {
        for (long long i = 0; i < r.count; ++i) a.encode_bit(r.bit, ctx1[r.ctx]);
        b.encode_run(r.bit, ctx2[r.ctx], r.count);
        // A raw decision between runs checks the interval after each run.
        a.encode_raw(1);
        b.encode_raw(1);
      }
      a.flush();
      b.flush();
    }
    ASSERT_EQ(single.data, batched.data) << "round " << round;
    ASSERT_EQ(ctx1, ctx2) << "round " << round;
  }
}
