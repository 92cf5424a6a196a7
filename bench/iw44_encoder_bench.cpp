// IW44 encoding of a photograph at the photo qualities, at half and full
// chrominance (built when the compression library is part of the build).
#if __has_include("iw44/IW44Encoder.h")
#include "io/StdioByteStream.h"
#include "iw44/IW44Encoder.h"
#include "pixel/PixelImage.h"
#include "readers/PnmReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

GP<PixelImage> photo() {
  static GP<PixelImage> image = []() -> GP<PixelImage> {
    const std::string path = std::string(ORVEX_INPUTS_DIR) + "/photo/astronaut.ppm";
    if (!std::filesystem::exists(path)) return GP<PixelImage>();
    StdioByteStream in(path.c_str(), "rb");
    return read_pnm(in);
  }();
  return image;
}

void BM_IW44EncodePhoto(benchmark::State& state) {
  GP<PixelImage> image = photo();
  if (!image) {
    state.SkipWithError("inputs/photo/astronaut.ppm not found");
    return;
  }
  IW44EncoderSettings s = IW44EncoderSettings::for_photo(static_cast<int>(state.range(0)),
                                                         static_cast<int>(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    const auto chunks = IW44Encoder::encode(*image, nullptr, s);
    bytes = 0;
    for (const auto& c : chunks) bytes += c.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(image->width()) * image->height() * state.iterations(),
                         benchmark::Counter::kIsRate);
}
// Quality, colour flags (0 default = half chrominance, 1 full).
BENCHMARK(BM_IW44EncodePhoto)
    ->Args({50, 0})
    ->Args({75, 0})
    ->Args({100, 0})
    ->Args({75, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
#endif
