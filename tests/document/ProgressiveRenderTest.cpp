// Rendering a page while its background is being refined: the view's thread
// gets the picture of the chunks decoded so far at once, even while the
// decoder waits in the middle of a chunk for the rest of its data.
#include "common/QuietDecodeOwner.h"
#include "document/NefoDecoder.h"
#include "io/DataPool.h"
#include "io/DataPoolByteStream.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Offset of the data of the n-th chunk (from 0) called `id` in a
// single-page file (after the 4-byte magic, the FORM header and its type).
int chunk_data(const std::string& file, const char* id, int n) {
  for (size_t pos = 16; pos + 8 <= file.size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(file.data() + pos);
    const int size = (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
    if (file.compare(pos, 4, id) == 0 && n-- == 0) return static_cast<int>(pos + 8);
    pos += 8 + size + (size & 1);
  }
  return -1;
}

GP<GPixmap> background(const NefoImage& image) {
  return image.get_bg_pixmap(GRect(0, 0, 850, 1100), 3, 0);
}

bool same(const GPixmap& a, const GPixmap& b) {
  if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
  for (int y = 0; y < a.rows(); ++y)
    if (std::memcmp(a[y], b[y], sizeof(GPixel) * a.columns()) != 0) return false;
  return true;
}

} // namespace

TEST(ProgressiveRender, TheBackgroundRendersWhileAChunkWaitsForItsData) {
  const std::string path = std::string(ORVEX_CONFORMANCE_DIR) + "/bench/compound300.nefo";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "conformance folder absent: " << path;
  const std::string file = slurp(path);
  const int second = chunk_data(file, "BG44", 1);
  ASSERT_GT(second, 0);

  // What the page shows after its first background chunk.
  QuietDecodeOwner owner;
  GP<NefoImage> first_only = new NefoImage();
  {
    MemoryByteStream head(file.data(), second - 8);
    try {
      NefoDecoder(head, &owner).decode(*first_only);
    } catch (const GException&) {
    }
  }
  GP<GPixmap> after_first = background(*first_only);
  ASSERT_TRUE(after_first);

  // The decoder reads from a pool holding the file up to the middle of the
  // second background chunk, and waits there.
  GP<DataPool> pool = new DataPool();
  pool->addData(file.data(), second + 2000);
  GP<NefoImage> image = new NefoImage();
  std::thread decoder([&] {
    DataPoolByteStream in(pool);
    NefoDecoder(in, &owner).decode(*image);
  });
  for (int i = 0; i < 1000 && pool->waiting_readers() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(pool->waiting_readers(), 1);

  auto render = std::async(std::launch::async, [&] { return background(*image); });
  const bool answered = render.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  pool->addData(file.data() + second + 2000, static_cast<int>(file.size()) - second - 2000);
  pool->setEof();
  decoder.join();
  ASSERT_TRUE(answered) << "rendering waited for the decoder";
  GP<GPixmap> meanwhile = render.get();
  ASSERT_TRUE(meanwhile);
  EXPECT_TRUE(same(*meanwhile, *after_first));

  // Once the page has ended, the page shows the whole background.
  GP<NefoImage> whole = new NefoImage();
  MemoryByteStream all(file.data(), static_cast<int>(file.size()));
  NefoDecoder(all, &owner).decode(*whole);
  EXPECT_TRUE(same(*background(*image), *background(*whole)));
  EXPECT_FALSE(same(*background(*whole), *after_first));
}
