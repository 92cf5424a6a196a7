// ZP-Coder decoding speed and JB2 decode + render of a 300 dpi text page.
#include "codec/JB2Codec.h"
#include "codec/ZPCodec.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// A message whose contexts are skewed like those of a bitmap codec: most
// decisions are the likely value, a few contexts are near 1/2.
std::vector<unsigned char> zp_message(int bits, int contexts) {
  MemoryByteStream out;
  // The fixed seed lets BM_ZPDecode draw the same sequence again and recover the context of each
  // bit.
  std::mt19937 rng(3);
  std::vector<ZPContext> ctx(static_cast<size_t>(contexts), 0);
  {
    ZPCodec zp(out, true);
    for (int i = 0; i < bits; ++i) {
      int c = static_cast<int>(rng() % static_cast<unsigned>(contexts));
      // Of 64 contexts, the 16 divisible by 4 give a 1 about half the time; the others give it for
      // draws 97 to 99, about 3 in 100.
      int bias = c % 4 == 0 ? 50 : 97;
      zp.encode_bit(static_cast<int>(rng() % 100) >= bias, ctx[static_cast<size_t>(c)]);
    }
    // Needed before the bytes are taken, so that the coder's pending output reaches the stream.
    zp.flush();
  }
  GP<GCArray> data = out.get_data();
  return std::vector<unsigned char>(data->data(), data->data() + data->size());
}

void BM_ZPDecode(benchmark::State& state) {
  const int bits = 1 << 20, contexts = 64;
  std::vector<unsigned char> bytes = zp_message(bits, contexts);
  std::mt19937 rng(3);
  std::vector<int> order(bits);
  // Replays the encoder's draws: the first of each pair picks the context, the second chose the
  // bit and is discarded. The order is worked out here to keep the generator out of the timed
  // loop.
  for (int& c : order) {
    c = static_cast<int>(rng() % contexts);
    rng(); // keep the sequence of the encoder
  }
  for (auto _ : state) {
    MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    ZPCodec zp(in, false);
    // Contexts adapt as bits are coded, so every pass has to start from the encoder's zeros or
    // decoding would go out of step.
    std::vector<ZPContext> ctx(contexts, 0);
    int sum = 0;
    for (int i = 0; i < bits; ++i) sum += zp.decode_bit(ctx[static_cast<size_t>(order[i])]);
    // Using the sum keeps the compiler from removing the decoding loop.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * bits);
  state.counters["bits/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * bits,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZPDecode)->Unit(benchmark::kMillisecond);

// Returns the contents of the first Sjbz chunk inside the file's outer chunk. The result is empty
// when the file is missing or has no such chunk, and the callers then skip their benchmark.
std::vector<unsigned char> text_page_mask() {
  std::ifstream in(std::string(ORVEX_CONFORMANCE_DIR) + "/bench/text300.nefo", std::ios::binary);
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
  std::vector<unsigned char> payload;
  if (file.empty()) return payload;
  MemoryByteStream mem(file.data(), static_cast<int>(file.size()));
  IFFByteStream iff(mem);
  GString id;
  if (iff.get_chunk(id) == 0) return payload;
  for (;;) {
    int depth = iff.depth();
    int size = iff.get_chunk(id);
    // An unchanged depth means that no further chunk was opened; a chunk of size 0 also ends the
    // search.
    if (iff.depth() == depth || size == 0) break;
    if (id == "Sjbz") {
      payload.resize(static_cast<size_t>(size));
      // Trims the buffer to the bytes actually read, in case the file ends early.
      payload.resize(static_cast<size_t>(iff.readall(payload.data(), size)));
      break;
    }
    iff.close_chunk();
  }
  return payload;
}

// Decodes and renders in every pass; the difference from BM_JB2Decode shows the cost of rendering.
// The argument is the subsampling, 1 or 3.
void BM_JB2DecodeRender(benchmark::State& state) {
  std::vector<unsigned char> payload = text_page_mask();
  if (payload.empty()) {
    state.SkipWithError("bench/text300.nefo not found");
    return;
  }
  const int subsample = static_cast<int>(state.range(0));
  for (auto _ : state) {
    MemoryByteStream in(payload.data(), static_cast<int>(payload.size()));
    GP<JB2Image> image = new JB2Image;
    JB2Codec codec(in);
    codec.code(image);
    GP<GBitmap> bm = image->get_bitmap(subsample, 1);
    benchmark::DoNotOptimize(bm->rows());
  }
}
BENCHMARK(BM_JB2DecodeRender)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_JB2Decode(benchmark::State& state) {
  std::vector<unsigned char> payload = text_page_mask();
  if (payload.empty()) {
    state.SkipWithError("bench/text300.nefo not found");
    return;
  }
  for (auto _ : state) {
    MemoryByteStream in(payload.data(), static_cast<int>(payload.size()));
    GP<JB2Image> image = new JB2Image;
    JB2Codec codec(in);
    codec.code(image);
    benchmark::DoNotOptimize(image->get_shape_count());
  }
}
BENCHMARK(BM_JB2Decode)->Unit(benchmark::kMillisecond);

} // namespace
