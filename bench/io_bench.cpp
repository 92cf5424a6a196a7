// Byte streams and the chunk manager on realistic sizes.
#include "io/FastMemByteStream.h"
#include "io/GIFFManager.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened adds nothing to the stream, so the result is an empty string, which
// the bundle benchmark takes as missing input.
std::string read_bundle() {
  std::ifstream in(std::string(ORVEX_CONFORMANCE_DIR) + "/bench/bundle50.nefo", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// 16 MiB written in 4 KiB pieces.
template <class Stream> void BM_Write16MiB(benchmark::State& state) {
  std::string piece(4096, 'x');
  for (auto _ : state) {
    // A new stream for each pass, so the cost of growing from empty is part of the time; 4096
    // pieces of 4096 bytes are the 16 << 20 bytes reported below.
    Stream s;
    for (int i = 0; i < 4096; ++i) s.writall(piece.data(), 4096);
    benchmark::DoNotOptimize(s.tell());
  }
  state.SetBytesProcessed(state.iterations() * (16LL << 20));
}
BENCHMARK(BM_Write16MiB<MemoryByteStream>);
BENCHMARK(BM_Write16MiB<FastMemByteStream>);

void BM_MemoryWriteByteByByte(benchmark::State& state) {
  for (auto _ : state) {
    MemoryByteStream s;
    for (int i = 0; i < (1 << 20); ++i) s.write8(static_cast<unsigned>(i));
    benchmark::DoNotOptimize(s.size());
  }
  state.SetBytesProcessed(state.iterations() * (1LL << 20));
}
BENCHMARK(BM_MemoryWriteByteByByte);

void BM_GIFFManagerLoadSaveBundle(benchmark::State& state) {
  // Read before the timed loop, which keeps file access out of the result.
  std::string bundle = read_bundle();
  if (bundle.empty()) {
    state.SkipWithError("bench/bundle50.nefo not found");
    return;
  }
  for (auto _ : state) {
    GIFFManager m;
    MemoryByteStream in(bundle.data(), static_cast<int>(bundle.size()));
    m.load_file(in);
    MemoryByteStream out;
    m.save_file(out);
    benchmark::DoNotOptimize(out.size());
  }
  // Counts the input size once per pass, although a pass both loads and saves it.
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(bundle.size()));
}
BENCHMARK(BM_GIFFManagerLoadSaveBundle);

} // namespace
