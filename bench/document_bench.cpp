// Whole documents through the document model, decoding threads included:
// opening and decoding every page of the 300 dpi compound page and of the
// 50-page bundle, and rendering the compound page at screen size and at full
// resolution.
#include "document/NefoDocument.h"
#include "io/GOS.h"
#include "io/StdioByteStream.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace {

const std::string bench_dir = std::string(ORVEX_CONFORMANCE_DIR) + "/bench/";

// Reads a file into a finished pool and waits for pages to decode.
class Opened : public NefoDocInterface {
public:
  explicit Opened(const std::string& path) {
    GP<DataPool> pool = new DataPool();
    {
      StdioByteStream file(path.c_str(), "rb");
      char buffer[65536];
      int got;
      while ((got = file.read(buffer, sizeof(buffer))) > 0) pool->addData(buffer, got);
    }
    pool->setEof();
    doc = NefoDocument::create(GOS::file_to_url(GOS::absolute_path(path.c_str())), pool);
    doc->attach(this);
  }
  ~Opened() override {
    doc->detach(this);
    doc->stop(true);
  }

  // Requests the page and waits until it decoded; null when it failed.
  GP<NefoImage> load(int page) {
    GP<NefoImage> image = doc->get_page(page);
    wait_for(page);
    return decoded.count(page) ? image : nullptr;
  }

  // Requests every page at once, then waits for all of them.
  int load_all() {
    load(0); // a bundle's page list comes with its first page
    int pages = doc->get_pages_num();
    std::vector<GP<NefoImage>> images;
    for (int page = 1; page < pages; ++page) images.push_back(doc->get_page(page));
    for (int page = 1; page < pages; ++page) wait_for(page);
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int>(decoded.size());
  }

  void notify_page_decoded(int page) override { mark(decoded, page); }
  void notify_page_failed(int page) override { mark(failed, page); }

private:
  void mark(std::set<int>& set, int page) {
    std::lock_guard<std::mutex> guard(mutex);
    set.insert(page);
    changed.notify_all();
  }
  void wait_for(int page) {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&] { return decoded.count(page) || failed.count(page); });
  }

  GP<NefoDocument> doc;
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> decoded, failed;
};

void BM_OpenDecodeCompound(benchmark::State& state) {
  for (auto _ : state) {
    Opened doc(bench_dir + "compound300.nefo");
    GP<NefoImage> image = doc.load(0);
    if (!image) state.SkipWithError("compound300.nefo did not decode");
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_OpenDecodeCompound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDecodeBundle50(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    Opened doc(bench_dir + "bundle50.nefo");
    pages = doc.load_all();
    if (pages != 50) state.SkipWithError("bundle50.nefo: not every page decoded");
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenDecodeBundle50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Renders the decoded compound page with the whole page placed on a device
// of `height` pixels (0: full resolution).
void BM_RenderCompound(benchmark::State& state) {
  Opened doc(bench_dir + "compound300.nefo");
  GP<NefoImage> image = doc.load(0);
  if (!image) {
    state.SkipWithError("compound300.nefo did not decode");
    return;
  }
  const int w = image->get_width(), h = image->get_height();
  const int height = state.range(0) ? static_cast<int>(state.range(0)) : h;
  const int width = static_cast<int>((static_cast<long long>(w) * height + h / 2) / h);
  GRect all(0, 0, width, height);
  for (auto _ : state) {
    GP<GPixmap> pixmap =
        state.range(0) ? image->get_pixmap(all, all, 0) : image->get_pixmap(all, 1, 0);
    benchmark::DoNotOptimize(pixmap);
  }
  state.counters["width"] = width;
  state.counters["height"] = height;
}
BENCHMARK(BM_RenderCompound)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
