// The encoders' entry point: an image in, a document out that the reading
// side decodes back; errors with their kinds.
#include "ApiTestFiles.h"
#include "nefo/Document.h"
#include "nefo/Encode.h"
#include "pixel/Callbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

const std::string inputs = ORVEX_INPUTS_DIR;

// The samples of a binary PBM as 0 (black) and 255 (white), with its size.
std::vector<uint8_t> pbm_gray(const std::string& path, int& width, int& height) {
  // Binary mode matters: the rows after the header are raw bits, and no byte of them may be
  // translated as a line end.
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic >> width >> height;
  // One whitespace byte ends the header, and get() takes exactly that one. Skipping whitespace
  // here instead would also swallow first sample bytes that happen to equal a space or a newline.
  in.get();
  std::vector<uint8_t> gray(static_cast<size_t>(width) * height);
  // Each row is padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, the last six
  // bits unused.
  const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<char> row(row_bytes);
  for (int y = 0; y < height; ++y) {
    in.read(row.data(), static_cast<std::streamsize>(row_bytes));
    // The leftmost pixel is the highest bit of its byte: x = 10 tests row[1] with 0x80 >> 2 =
    // 0x20. A set bit is black, hence 0.
    for (int x = 0; x < width; ++x)
      gray[static_cast<size_t>(y) * width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
  }
  return gray;
}

} // namespace

TEST(EncodeApi, LosslessMaskDecodesBackToTheImage) {
  const std::string pbm = inputs + "/bilevel/gs9cm-p08-300dpi-mono.pbm";
  if (!std::filesystem::exists(pbm)) GTEST_SKIP() << "input absent: " << pbm;
  nefo::EncodeOptions options;
  options.lossless = true;
  options.dpi = 300;
  std::vector<uint8_t> bytes;
  nefo::Error e = nefo::encode_image(pbm, options, bytes);
  ASSERT_FALSE(e) << e.message;

  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(bytes.data(), bytes.size(), doc));
  nefo::PageInfo info;
  ASSERT_FALSE(doc->info(0, info));
  EXPECT_EQ(info.dpi, 300);
  int width = 0, height = 0;
  const std::vector<uint8_t> expected = pbm_gray(pbm, width, height);
  ASSERT_EQ(info.width, width);
  ASSERT_EQ(info.height, height);
  nefo::RenderRequest request;
  request.mode = nefo::DisplayMode::black_and_white;
  request.format = nefo::PixelFormat::gray;
  std::vector<uint8_t> gray(expected.size());
  // The row stride equals the width, so the rendered rows are packed exactly as pbm_gray packs
  // them and the two vectors can be compared whole.
  ASSERT_FALSE(doc->render(0, request, gray.data(), static_cast<size_t>(width)));
  // Compared inside EXPECT_TRUE, so a mismatch does not print the samples of both pictures.
  EXPECT_TRUE(gray == expected);
}

TEST(EncodeApi, ErrorsHaveKinds) {
  const std::string pbm = inputs + "/bilevel/mx.pbm";
  struct Case {
    const char* what;
    std::string path;
    int page, quality;
    nefo::ErrorKind kind;
  } cases[] = {
      {"missing file", "/nonexistent/image.pgm", 1, 75, nefo::ErrorKind::not_found},
      {"page 0", pbm, 0, 75, nefo::ErrorKind::bad_argument},
      {"quality out of range", pbm, 1, 5, nefo::ErrorKind::bad_argument},
  };
  for (const Case& c : cases) {
    nefo::EncodeOptions options;
    options.kind = nefo::DocumentKind::photo;
    options.page = c.page;
    options.quality = c.quality;
    std::vector<uint8_t> bytes;
    nefo::Error e = nefo::encode_image(c.path, options, bytes);
    EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.message;
    EXPECT_FALSE(e.message.empty()) << c.what;
  }
}

// Conversions on several threads at once each get their own first message,
// and leave the library's process-wide reporter as they found it.
TEST(EncodeApi, ConversionsOnSeveralThreadsKeepTheirMessagesApart) {
  apitest::TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  struct Input {
    std::string path;
    std::string message;
  } inputs_[2] = {{folder.path + "/text.pgm", {}}, {folder.path + "/short.pgm", {}}};
  std::ofstream(inputs_[0].path) << "this is not an image\n";
  // The header promises 64 * 64 = 4096 samples and only 100 follow, so this file fails later in
  // reading than the text file, and with another message.
  std::ofstream(inputs_[1].path, std::ios::binary) << "P5\n64 64\n255\n" << std::string(100, 'x');
  // One conversion of each file on this thread alone gives the message the threads must see again.
  for (Input& input : inputs_) {
    std::vector<uint8_t> bytes;
    const nefo::Error e = nefo::encode_image(input.path, {}, bytes);
    ASSERT_TRUE(e) << input.path;
    input.message = e.message;
  }
  // With equal messages, one thread receiving the other's message would go unnoticed.
  ASSERT_NE(inputs_[0].message, inputs_[1].message);

  // A lambda without captures becomes a plain function pointer, so it can be compared below with
  // what set_reporter hands back.
  const Reporter outside = [](const char*, const char*, int) {};
  set_reporter(outside);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the elements are read after the joins, so the
  // counters need no lock.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Threads 0 and 2 convert the text file, 1 and 3 the short one, so both failures occur side
      // by side.
      const Input& input = inputs_[t % 2];
      for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> bytes;
        const nefo::Error e = nefo::encode_image(input.path, {}, bytes);
        if (e.message != input.message) ++wrong[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  // set_reporter returns the reporter it replaces. This call therefore checks that ours is still
  // installed and removes it for the tests that follow.
  EXPECT_EQ(set_reporter(nullptr), outside);
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
