// A picture that declares a large canvas but whose data end after a few rows
// costs only the rows decoded: each reader runs in a child process and the
// child's peak memory is compared with that of a child that reads nothing.
#include "TestImages.h"
#include "readers/InputToPixel.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

using namespace test_images;

namespace {

constexpr int kWidth = 16384, kDecodedRows = 16, kDeclaredRows = 8192; // a 128 MB grey canvas

void put_be16(Bytes& b, size_t at, unsigned v) {
  b.at(at) = (uint8_t)(v >> 8), b.at(at + 1) = (uint8_t)v;
}
void put_le16(Bytes& b, size_t at, unsigned v) {
  b.at(at) = (uint8_t)v, b.at(at + 1) = (uint8_t)(v >> 8);
}
void put_le32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = (uint8_t)(v >> (8 * i));
}
unsigned le16(const Bytes& b, size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}

Bytes grey_rows() {
  Bytes samples((size_t)kWidth * kDecodedRows);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (uint8_t)(i * 7);
  return samples;
}

// The logical screen and the image both claim kDeclaredRows rows.
Bytes truncated_gif() {
  Bytes g =
      write_gif(kWidth, kDecodedRows, {0x000000, 0xffffff}, Bytes(grey_rows().size(), 1), false);
  put_le16(g, 8, kDeclaredRows);
  size_t at = 13 + ((g.at(10) & 0x80) ? 3u << ((g.at(10) & 7) + 1) : 0);
  while (g.at(at) == 0x21) { // skip extensions: introducer, label, sub-blocks
    at += 2;
    while (g.at(at)) at += g.at(at) + 1;
    ++at;
  }
  EXPECT_EQ(g.at(at), 0x2c);
  put_le16(g, at + 7, kDeclaredRows);
  return g;
}

// The frame header claims kDeclaredRows rows; the file ends without its
// end-of-image marker.
Bytes truncated_jpeg() {
  Bytes j = write_jpeg(kWidth, kDecodedRows, 1, grey_rows());
  for (size_t i = 2; i + 9 < j.size(); ++i)
    if (j[i] == 0xff && j[i + 1] == 0xc0) {
      put_be16(j, i + 5, kDeclaredRows);
      j.resize(j.size() - 2);
      return j;
    }
  ADD_FAILURE() << "no baseline frame header";
  return j;
}

// Strips of two rows; the image length claims kDeclaredRows rows.
Bytes truncated_tiff() {
  Tiff t;
  t.width = kWidth, t.height = kDecodedRows;
  t.sample = [](int x, int y, int) { return (unsigned)((x + y) & 255); };
  Bytes b = t.build();
  const size_t ifd = b.at(4) | (b.at(5) << 8) | (b.at(6) << 16) | ((size_t)b.at(7) << 24);
  for (unsigned e = 0; e < le16(b, ifd); ++e) {
    const size_t entry = ifd + 2 + 12 * e;
    if (le16(b, entry) != 257) continue;
    if (le16(b, entry + 2) == 3)
      put_le16(b, entry + 8, kDeclaredRows);
    else
      put_le32(b, entry + 8, kDeclaredRows);
  }
  return b;
}

// Peak resident memory, in KB, of a child process that runs `work`.
long child_peak_kb(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      work();
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

} // namespace

TEST(ReaderMemory, ACanvasWhoseDataEndEarlyCostsOnlyTheRowsDecoded) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"gif", truncated_gif()},
      {"jpeg", truncated_jpeg()},
      {"tiff", truncated_tiff()},
  };
  const long idle = child_peak_kb([] {});
  ASSERT_GT(idle, 0);
  for (const auto& c : cases) {
    std::string error;
    try {
      MemoryInput in(c.data.data(), c.data.size());
      read_input_image(in, c.name, 1, 300);
    } catch (const GException& e) {
      error = e.get_message();
    }
    EXPECT_NE(error, "") << c.name << ": the data end after " << kDecodedRows << " rows";
    const long peak = child_peak_kb([&] {
      MemoryInput in(c.data.data(), c.data.size());
      read_input_image(in, c.name, 1, 300);
    });
    // The whole canvas would be 128 MB; the rows read are 256 KB. Half the
    // canvas leaves room for a sanitizer's shadow memory (an eighth of what
    // is mapped) and its allocator.
    EXPECT_LT(peak - idle, 64 * 1024) << c.name << ": " << error;
  }
}
