// IW44 decoding and rendering of the benchmark photo and of the compound
// page's background, and scaling of a page to screen size.
#include "codec/IWPixmap.h"
#include "image/GPixmap.h"
#include "image/GScaler.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The payloads of the chunks named `id` (in a FORM, or one level down).
std::vector<Bytes> chunks_of(const std::string& file, const char* id) {
  std::ifstream in(std::string(ORVEX_CONFORMANCE_DIR) + "/bench/" + file, std::ios::binary);
  Bytes data((std::istreambuf_iterator<char>(in)), {});
  std::vector<Bytes> out;
  // A missing or empty file gives an empty list, which the benchmarks turn into a skip.
  if (data.empty()) return out;
  MemoryByteStream mem(data.data(), static_cast<int>(data.size()));
  IFFByteStream iff(mem);
  GString chunk;
  // Opens the outer chunk first, so that the calls in the loop walk the chunks inside it.
  if (!iff.get_chunk(chunk)) return out;
  int size;
  // A size of zero or less ends the walk, so nothing after an empty chunk is looked at.
  while ((size = iff.get_chunk(chunk)) > 0) {
    if (chunk == id) {
      Bytes payload(static_cast<size_t>(size));
      // Cut to the bytes actually read, so a truncated file gives a shorter payload without zero
      // padding.
      payload.resize(static_cast<size_t>(iff.readall(payload.data(), size)));
      out.push_back(std::move(payload));
    }
    iff.close_chunk();
  }
  return out;
}

// Feeds the chunks in order to one image, since later IW44 chunks refine what the earlier ones
// decoded.
GP<IWPixmap> decode(const std::vector<Bytes>& chunks) {
  GP<IWPixmap> image = new IWPixmap;
  for (const Bytes& c : chunks) {
    MemoryByteStream s(c.data(), static_cast<int>(c.size()));
    image->decode_chunk(s);
  }
  return image;
}

GP<GPixmap> render(const IWPixmap& image, int subsample) {
  // Rounded up so that a partial last block still gets a pixel: 2550 at subsample 4 gives 2553 / 4
  // = 638.
  const int w = (image.get_width() + subsample - 1) / subsample;
  const int h = (image.get_height() + subsample - 1) / subsample;
  return image.get_pixmap(subsample, GRect(0, 0, w, h));
}

const std::vector<Bytes>& photo() {
  // Loaded once, on the first call, and kept to the end of the program, so the reference stays
  // valid; an empty result is kept as well.
  static const std::vector<Bytes> chunks = chunks_of("photo.iw44", "PM44");
  return chunks;
}

const std::vector<Bytes>& compound_background() {
  static const std::vector<Bytes> chunks = chunks_of("compound300.nefo", "BG44");
  return chunks;
}

void decode_and_render(benchmark::State& state, const std::vector<Bytes>& chunks) {
  if (chunks.empty()) {
    state.SkipWithError("benchmark document not found");
    return;
  }
  const int subsample = static_cast<int>(state.range(0));
  long long pixels = 0;
  for (auto _ : state) {
    GP<IWPixmap> image = decode(chunks);
    GP<GPixmap> pm = render(*image, subsample);
    // Summed over all passes, because kIsRate divides the total by the elapsed time.
    pixels += static_cast<long long>(pm->rows()) * pm->columns();
    benchmark::DoNotOptimize(pm->operator[](0));
  }
  state.counters["out_pixels/s"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

void render_only(benchmark::State& state, const std::vector<Bytes>& chunks) {
  if (chunks.empty()) {
    state.SkipWithError("benchmark document not found");
    return;
  }
  // Decoded once outside the loop, so only the rendering is timed.
  GP<IWPixmap> image = decode(chunks);
  const int subsample = static_cast<int>(state.range(0));
  for (auto _ : state) {
    GP<GPixmap> pm = render(*image, subsample);
    benchmark::DoNotOptimize(pm->operator[](0));
  }
}

void BM_IW44PhotoDecodeRender(benchmark::State& state) {
  decode_and_render(state, photo());
}
BENCHMARK(BM_IW44PhotoDecodeRender)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_IW44PhotoDecode(benchmark::State& state) {
  // This call also loads the file, so the loop times decoding alone.
  if (photo().empty()) {
    state.SkipWithError("benchmark document not found");
    return;
  }
  // The temporary image lives to the end of the statement, so the pointer is still valid inside
  // the call.
  for (auto _ : state) benchmark::DoNotOptimize(decode(photo()).get());
}
BENCHMARK(BM_IW44PhotoDecode)->Unit(benchmark::kMillisecond);

void BM_IW44PhotoRender(benchmark::State& state) {
  render_only(state, photo());
}
BENCHMARK(BM_IW44PhotoRender)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_IW44CompoundBackgroundDecodeRender(benchmark::State& state) {
  decode_and_render(state, compound_background());
}
BENCHMARK(BM_IW44CompoundBackgroundDecodeRender)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A 300 dpi page (2550 x 3300) scaled to fit a 1000-pixel-high screen area,
// and the photo scaled to a 1280-pixel-wide window.
void BM_ScalePageToScreen(benchmark::State& state) {
  // The width keeps the page's proportions: 2550 * 1000 / 3300 = 772.7, rounded to 773.
  const int in_w = 2550, in_h = 3300, out_w = 773, out_h = 1000;
  GPixmap page(in_h, in_w);
  for (int y = 0; y < in_h; y++)
    for (int x = 0; x < in_w; x++) {
      GPixel& p = page[y][x];
      // The casts keep the low eight bits, so the pattern repeats every 256 pixels.
      p.r = static_cast<unsigned char>(x);
      p.g = static_cast<unsigned char>(y);
      p.b = static_cast<unsigned char>(x ^ y);
    }
  for (auto _ : state) {
    // Built anew in each pass, so the scaler's set-up is timed too.
    GColorScaler scaler(in_w, in_h, out_w, out_h);
    GPixmap out;
    scaler.scale(GRect(0, 0, in_w, in_h), page, GRect(0, 0, out_w, out_h), out);
    benchmark::DoNotOptimize(out[0]);
  }
}
BENCHMARK(BM_ScalePageToScreen)->Unit(benchmark::kMillisecond);

void BM_ScalePhotoToWindow(benchmark::State& state) {
  if (photo().empty()) {
    state.SkipWithError("benchmark document not found");
    return;
  }
  GP<GPixmap> pm = decode(photo())->get_pixmap();
  const int in_w = pm->columns(), in_h = pm->rows();
  // The height follows from the width, rounded down: a 1000 x 667 photo would give 853.
  const int out_w = 1280, out_h = in_h * 1280 / in_w;
  for (auto _ : state) {
    GColorScaler scaler(in_w, in_h, out_w, out_h);
    GPixmap out;
    scaler.scale(GRect(0, 0, in_w, in_h), *pm, GRect(0, 0, out_w, out_h), out);
    benchmark::DoNotOptimize(out[0]);
  }
}
BENCHMARK(BM_ScalePhotoToWindow)->Unit(benchmark::kMillisecond);

} // namespace
