// Annotation text and map-area shapes at hostile sizes: the polygon check on
// long polygons whose edges all overlap in x, and the parser's speed and heap
// use per byte of text (the counter heap_per_byte).
#include "GHLPoly.h"
#include "GLParser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// A comb of n vertices: every tooth spans the whole width.
void comb(int n, std::vector<int>& xs, std::vector<int>& ys) {
  xs.clear();
  ys.clear();
  for (int i = 0; i < n; ++i) {
    const int tooth = i / 4, k = i % 4;
    xs.push_back(k == 1 || k == 2 ? 1000000 : 0);
    ys.push_back(4 * tooth + k);
  }
}

void BM_PolygonCheckAllEdgesOverlapInX(benchmark::State& state) {
  std::vector<int> xs, ys;
  comb(static_cast<int>(state.range(0)), xs, ys);
  for (auto _ : state) {
    GHLPoly poly(xs.data(), ys.data(), static_cast<int>(xs.size()), true);
    benchmark::DoNotOptimize(poly.get_points());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonCheckAllEdgesOverlapInX)->Arg(1000)->Arg(250000)->Unit(benchmark::kMillisecond);

void parse_text(benchmark::State& state, const std::string& text) {
  double per_byte = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    GLParser parser;
    parser.parse(text.data(), static_cast<int>(text.size()));
    per_byte =
        static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(text.size());
    benchmark::DoNotOptimize(parser.get_objects().size());
  }
  state.counters["heap_per_byte"] = per_byte;
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

// "(a)" over and over: the most objects a byte of text can ask for.
void BM_ParseManyEmptyLists(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += "(a)";
  parse_text(state, text);
}
BENCHMARK(BM_ParseManyEmptyLists)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One map area with a polygon of many coordinates.
void BM_ParseLongPolygon(benchmark::State& state) {
  std::string text = "(maparea \"http://a/\" \"\" (poly";
  for (int i = 0; i < state.range(0); ++i) text += " " + std::to_string((i * 7919) % 100000);
  text += ") (xor))";
  parse_text(state, text);
}
BENCHMARK(BM_ParseLongPolygon)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
