// Whole documents through the public interface: opening and decoding the
// 300 dpi compound page and every page of the 50-page bundle (whose pages
// go through the document model's threads), and rendering the compound page
// at screen size and at full resolution.
#include "nefo/Document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string bench_dir = std::string(ORVEX_CONFORMANCE_DIR) + "/bench/";

// The document, or null with the benchmark skipped.
std::unique_ptr<nefo::Document> open(benchmark::State& state, const std::string& name) {
  std::unique_ptr<nefo::Document> doc;
  if (nefo::Error e = nefo::Document::open(bench_dir + name, doc)) {
    state.SkipWithError((name + ": " + e.message).c_str());
    return nullptr;
  }
  return doc;
}

void BM_OpenDecodeCompound(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<nefo::Document> doc = open(state, "compound300.nefo");
    if (!doc) return;
    if (doc->decode(0)) state.SkipWithError("compound300.nefo did not decode");
  }
}
BENCHMARK(BM_OpenDecodeCompound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDecodeBundle50(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    std::unique_ptr<nefo::Document> doc = open(state, "bundle50.nefo");
    if (!doc || doc->page_count(pages)) return;
    int decoded = 0;
    for (int page = 0; page < pages; ++page) decoded += !doc->decode(page);
    if (decoded != 50) state.SkipWithError("bundle50.nefo: not every page decoded");
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenDecodeBundle50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Renders the decoded compound page in colour scaled to `height` pixels
// high (0: full resolution).
void BM_RenderCompound(benchmark::State& state) {
  std::unique_ptr<nefo::Document> doc = open(state, "compound300.nefo");
  nefo::PageInfo info;
  if (!doc || doc->info(0, info)) {
    state.SkipWithError("compound300.nefo did not decode");
    return;
  }
  const int height = state.range(0) ? static_cast<int>(state.range(0)) : info.height;
  const int width = static_cast<int>(
      (static_cast<long long>(info.width) * height + info.height / 2) / info.height);
  nefo::RenderRequest request;
  if (state.range(0)) {
    request.width = width;
    request.height = height;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (auto _ : state) {
    if (doc->render(0, request, rgb.data(), static_cast<size_t>(width) * 3)) {
      state.SkipWithError("compound300.nefo did not render");
      return;
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  state.counters["width"] = width;
  state.counters["height"] = height;
}
BENCHMARK(BM_RenderCompound)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
