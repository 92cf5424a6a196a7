// JB2 page encoding of the 300 dpi text page in the three modes (built
// when the compression library is part of the build).
#if __has_include("jb2/JB2Encoder.h")
#include "io/MemoryByteStream.h"
#include "jb2/JB2Encoder.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The raw PBM page (P4), or null when the inputs are absent.
GP<GBitmap> text_page() {
  // Read once and kept, a null result included.
  static GP<GBitmap> page = [] {
    std::ifstream f(std::string(ORVEX_INPUTS_DIR) + "/bilevel/gs9cm-p08-300dpi-mono.pbm",
                    std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Starts behind the two magic bytes; each turn of the loop skips to the next digits and reads
    // one decimal number, the width first and then the height.
    size_t i = 2;
    int numbers[2] = {0, 0};
    for (int& n : numbers) {
      while (i < data.size() && !std::isdigit(static_cast<unsigned char>(data[i]))) ++i;
      while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])))
        n = n * 10 + (data[i++] - '0');
    }
    // One separator byte stands between the height and the pixels.
    ++i;
    const int w = numbers[0], h = numbers[1];
    // Rows are padded to whole bytes: 2550 pixels take 2557 / 8 = 319.
    const size_t stride = (static_cast<size_t>(w) + 7) / 8;
    // The length check keeps the loops below inside data.
    if (data.compare(0, 2, "P4") != 0 || w <= 0 || h <= 0 || data.size() < i + stride * h)
      return GP<GBitmap>();
    GP<GBitmap> bm = new GBitmap(h, w);
    for (int y = 0; y < h; ++y) {
      const unsigned char* src =
          reinterpret_cast<const unsigned char*>(data.data()) + i + stride * static_cast<size_t>(y);
      // PBM stores the top row first, while the bitmap has row 0 at the bottom, hence the flip.
      unsigned char* row = (*bm)[h - 1 - y];
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) row[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return bm;
  }();
  return page;
}

void BM_JB2EncodeTextPage(benchmark::State& state) {
  GP<GBitmap> page = text_page();
  if (!page) {
    state.SkipWithError("bilevel inputs absent");
    return;
  }
  const auto mode = static_cast<JB2Encoder::Mode>(state.range(0));
  int size = 0;
  for (auto _ : state) {
    MemoryByteStream out;
    JB2Encoder::encode(*page, out, mode);
    // Overwritten in each pass, so the counter shows the size of one page.
    size = out.size();
  }
  state.counters["bytes"] = size;
}
BENCHMARK(BM_JB2EncodeTextPage)
    ->Arg(JB2Encoder::LOSSLESS)
    ->Arg(JB2Encoder::LOSSY)
    ->Arg(JB2Encoder::AGGRESSIVE)
    ->Unit(benchmark::kMillisecond);

} // namespace

#endif
