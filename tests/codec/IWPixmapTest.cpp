/*
 * Checks the decoder of colour wavelet images chunk by chunk: header parsing, serial order, the
 * size check, rendering and its errors. Payloads are built by hand or taken from corpus files,
 * then handed to the decoder through a memory stream. An image keeps its state between chunks, so
 * the order of the decode calls within a test matters: the first chunk sets the size, and later
 * ones must carry the next serial number. Refusals are compared by their exact message, and
 * several tests then check that the image state has not moved.
 */
#include "codec/IWPixmap.h"
#include "core/GException.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Returns what decode_chunk returns, which is the number of slices announced so far. Each payload
// gets its own stream, so reading starts at its first byte and cannot run into another chunk.
int decode(IWPixmap& image, const Bytes& payload) {
  MemoryByteStream stream(payload.data(), static_cast<int>(payload.size()));
  return image.decode_chunk(stream);
}

std::string decode_error(IWPixmap& image, const Bytes& payload) {
  try {
    decode(image, payload);
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no error)";
}

// First chunk header: serial 0, slice count, major, minor, width, height
// and, from minor 2 on, the chroma byte.
Bytes first_chunk(int slices, int major, int minor, int width, int height, int chroma = 0) {
  // Width and height are stored high byte first, and the casts keep the low eight bits: 640
  // becomes 2, 128. The chunk is 8 bytes long at minor 1 and 9 from minor 2 on.
  Bytes b = {0,
             static_cast<unsigned char>(slices),
             static_cast<unsigned char>(major),
             static_cast<unsigned char>(minor),
             static_cast<unsigned char>(width >> 8),
             static_cast<unsigned char>(width),
             static_cast<unsigned char>(height >> 8),
             static_cast<unsigned char>(height)};
  if (minor >= 2) b.push_back(static_cast<unsigned char>(chroma));
  return b;
}

TEST(IWPixmap, HeaderErrors) {
  // The short payloads break off inside successive header parts. Eight bytes are one too few at
  // minor 2, where the chroma byte is missing, and the last case lacks the low byte of the height.
  // Major 0x81 with minor 3 is reported as too recent, not as incompatible, so the high bit of
  // major does not count towards the version.
  struct Case {
    Bytes payload;
    const char* message;
  } cases[] = {
      {{}, "(IWPixmap::decode_chunk) Cannot read primary header"},
      {{0}, "(IWPixmap::decode_chunk) Cannot read primary header"},
      {{1, 0}, "(IWPixmap::decode_chunk) Chunk does not bear expected serial number"},
      {{0, 0}, "(IWPixmap::decode_chunk) Cannot read secondary header"},
      {{0, 0, 1}, "(IWPixmap::decode_chunk) Cannot read secondary header"},
      {{0, 0, 2, 2, 0, 5, 0, 5, 0},
       "(IWPixmap::decode_chunk) File has been compressed with an incompatible IWCodec"},
      {{0, 0, 0x81, 3, 0, 5, 0, 5, 0},
       "(IWPixmap::decode_chunk) File has been compressed with a more recent IWCodec"},
      {{0, 0, 1, 2, 0, 5, 0, 5}, "(IWBitmap::decode_chunk) Cannot read tertiary header"},
      {{0, 0, 1, 1, 0, 5, 0}, "(IWBitmap::decode_chunk) Cannot read tertiary header"},
  };
  for (const Case& c : cases) {
    // A new image for each case, so that serial 0 is the expected one every time.
    IWPixmap image;
    EXPECT_EQ(decode_error(image, c.payload), c.message) << c.payload.size() << " bytes";
    EXPECT_EQ(image.get_width(), 0);
    EXPECT_FALSE(image.get_pixmap());
  }
}

TEST(IWPixmap, SerialNumbersAndSliceCounts) {
  IWPixmap image;
  EXPECT_EQ(decode(image, first_chunk(0, 1, 2, 40, 30)), 0);
  EXPECT_EQ(image.get_serial(), 1);
  EXPECT_EQ(image.get_width(), 40);
  EXPECT_EQ(image.get_height(), 30);
  // A second first chunk is refused and leaves the image as it was.
  EXPECT_EQ(decode_error(image, first_chunk(0, 1, 2, 99, 99)),
            "(IWPixmap::decode_chunk) Chunk does not bear expected serial number");
  EXPECT_EQ(image.get_width(), 40);
  EXPECT_EQ(image.get_serial(), 1);
  // Later chunks announce more slices; the count includes earlier chunks.
  EXPECT_EQ(decode(image, {1, 3}), 3);
  // The count is cumulative: 0 from the first chunk, 3 from the second and 2 from this one make 5.
  // These payloads end after the slice count, with no coded bytes behind it.
  EXPECT_EQ(decode(image, {2, 2}), 5);
  EXPECT_EQ(decode_error(image, {4, 1}),
            "(IWPixmap::decode_chunk) Chunk does not bear expected serial number");
  // The refused chunk does not use up a number, so serial 3 is still the next one expected.
  EXPECT_EQ(image.get_serial(), 3);
}

TEST(IWPixmap, SizeCheckRunsBeforeTheComponentsAreMade) {
  IWPixmap image;
  int seen_w = 0, seen_h = 0;
  // The check receives the size from the header and stops the decoding by throwing; its own
  // message reaches the caller unchanged.
  image.set_size_check([&](int w, int h) {
    seen_w = w;
    seen_h = h;
    if (w > 1000) G_THROW("too large");
  });
  EXPECT_EQ(decode_error(image, first_chunk(3, 1, 2, 65535, 20)), "too large");
  EXPECT_EQ(seen_w, 65535);
  EXPECT_EQ(seen_h, 20);
  EXPECT_EQ(image.get_width(), 0);
  EXPECT_EQ(image.get_serial(), 0);
  // Serial 0 is still accepted after the refusal, so the same image can start again. The check
  // stays installed and lets a width of 640 pass.
  EXPECT_EQ(decode(image, first_chunk(0, 1, 2, 640, 20)), 0);
  EXPECT_EQ(image.get_width(), 640);
}

TEST(IWPixmap, EmptyImagesRenderMidGray) {
  // No slice: every coefficient is 0, so y = cb = cr = 0.
  IWPixmap color;
  decode(color, first_chunk(0, 1, 1, 7, 5));
  EXPECT_TRUE(color.is_color());
  GP<GPixmap> pm = color.get_pixmap();
  ASSERT_TRUE(pm);
  ASSERT_EQ(pm->columns(), 7);
  ASSERT_EQ(pm->rows(), 5);
  // Row 4, column 6 is the last pixel of the 7x5 image.
  EXPECT_EQ((*pm)[4][6], (GPixel{128, 128, 128}));
  IWPixmap gray;
  // Bit 0x80 of the major byte marks an image without chrominance.
  decode(gray, first_chunk(0, 0x81, 2, 7, 5));
  EXPECT_FALSE(gray.is_color());
  pm = gray.get_pixmap();
  // A zero coefficient gives 127 in a gray image, one less than the 128 of a colour image.
  EXPECT_EQ((*pm)[0][0], (GPixel{127, 127, 127}));
}

TEST(IWPixmap, ReducedRenderingSizesAndErrors) {
  IWPixmap image;
  // Before any chunk is decoded the result is null, not an exception.
  EXPECT_FALSE(image.get_pixmap(1, GRect(0, 0, 1, 1)));
  decode(image, first_chunk(0, 1, 2, 100, 60));
  GP<GPixmap> pm = image.get_pixmap(32, GRect(0, 0, 4, 2));
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->columns(), 4);
  EXPECT_EQ(pm->rows(), 2);
  auto error = [&](int sub, const GRect& r) {
    try {
      image.get_pixmap(sub, r);
    } catch (const GException& e) {
      return std::string(e.get_message());
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(error(3, GRect(0, 0, 4, 2)), "(IWMap::image) Unsupported subsampling factor");
  EXPECT_EQ(error(1, GRect(0, 0, 0, 0)), "(IWMap::image) Rectangle is empty");
  // Checked before anything is allocated for the rectangle.
  EXPECT_EQ(error(1, GRect(0, 0, 60000, 60000)), "(IWMap::image) Rectangle is out of bounds");
}

TEST(IWPixmap, HugeImagesDoNotAllocateUpFront) {
  IWPixmap image;
  // The largest size that two bytes can hold, over four billion pixels in full. At subsample 32
  // the image is 2048 x 2048, so the rectangle below lies well inside.
  decode(image, first_chunk(0, 1, 2, 65535, 65535));
  EXPECT_EQ(image.get_width(), 65535);
  // A small part is cheap; the full image exceeds the allocation limit.
  GP<GPixmap> part = image.get_pixmap(32, GRect(100, 100, 16, 16));
  EXPECT_EQ(part->columns(), 16);
  try {
    image.get_pixmap();
    FAIL();
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(), GException::outofmemory);
  }
}

// Chunks of the corpus image with chroma delay 5.
std::vector<Bytes> corpus_chunks(const std::string& name) {
  std::ifstream in(std::string(ORVEX_CONFORMANCE_DIR) + "/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty vector, so callers check that it exists first.
  Bytes file((std::istreambuf_iterator<char>(in)), {});
  std::vector<Bytes> chunks;
  MemoryByteStream mem(file.data(), static_cast<int>(file.size()));
  IFFByteStream iff(mem);
  GString id;
  // Enters the outer chunk; the loop then walks through the chunks inside it.
  iff.get_chunk(id);
  while (iff.get_chunk(id)) {
    // 200000 bytes is the most that is read from one chunk; the buffer is then cut to the length
    // actually read.
    Bytes payload(200000);
    payload.resize(static_cast<size_t>(iff.readall(payload.data(), 200000)));
    if (id == "PM44") chunks.push_back(payload);
    // Chunks with another id are closed too, so that the next get_chunk starts at the following
    // one.
    iff.close_chunk();
  }
  return chunks;
}

bool all_gray(const GPixmap& pm) {
  for (int y = 0; y < pm.rows(); y++)
    for (int x = 0; x < pm.columns(); x++)
      if (pm[y][x].r != pm[y][x].g || pm[y][x].g != pm[y][x].b) return false;
  return true;
}

TEST(IWPixmap, ChromaDelayHoldsBackTheChrominance) {
  const std::string name = "color_m2_half_delay5.iw44";
  if (!std::filesystem::exists(std::string(ORVEX_CONFORMANCE_DIR) + "/" + name))
    GTEST_SKIP() << "conformance corpus not found";
  const std::vector<Bytes> chunks = corpus_chunks(name);
  ASSERT_FALSE(chunks.empty());
  // The first five slices carry luminance only: the image stays gray.
  Bytes first = chunks[0];
  // Byte 1 is the slice count, so changing it makes the decoder stop earlier or later in the same
  // coded data. With 5 the delay of five slices is not yet over, while 30 goes well past it.
  first[1] = 5;
  IWPixmap luma_only;
  decode(luma_only, first);
  EXPECT_TRUE(all_gray(*luma_only.get_pixmap()));
  first[1] = 30;
  IWPixmap with_chroma;
  decode(with_chroma, first);
  EXPECT_FALSE(all_gray(*with_chroma.get_pixmap()));
  // Every chunk after the first refines the image.
  for (size_t i = 1; i < chunks.size(); i++) decode(with_chroma, chunks[i]);
  // The serial grows by one per chunk, so it equals the number of chunks once all have been
  // accepted.
  EXPECT_EQ(with_chroma.get_serial(), static_cast<int>(chunks.size()));
}

TEST(IWPixmap, TruncatedSliceDataEndsInEOF) {
  const std::string name = "color_m2_full.iw44";
  if (!std::filesystem::exists(std::string(ORVEX_CONFORMANCE_DIR) + "/" + name))
    GTEST_SKIP() << "conformance corpus not found";
  // Copies the first chunk out of the temporary list, which is gone after this statement.
  Bytes first = corpus_chunks(name)[0];
  // Announces 200 slices but keeps 60 bytes, header included, so the coded data runs out during
  // decoding.
  first[1] = 200;
  first.resize(60);
  IWPixmap image;
  EXPECT_EQ(decode_error(image, first), "EOF");
  // What was decoded so far can still be shown.
  EXPECT_TRUE(image.get_pixmap());
}

} // namespace
