/*
 * Encodes 8-bit samples as PNG, PPM, PGM and PBM files. A PNG is built whole in memory and written
 * at once, while the other formats go through RowFile, whose buffer the row callbacks fill in
 * place. A RowFile is used in a fixed order: header, then next_rows for each group of rows, then
 * close. Only close reports errors of the last write; the destructor just releases the file when
 * an exception has skipped close.
 */
#include "ImageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Most significant byte first, as PNG stores its integers; bits above the 32nd are dropped where
// unsigned long is wider.
void put32(std::vector<unsigned char>& out, unsigned long v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void png_chunk(std::vector<unsigned char>& out, const char* type,
               const std::vector<unsigned char>& data) {
  put32(out, data.size());
  // The checksum covers the type and the data but not the length, so its start is taken after the
  // length is stored.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  unsigned long crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, crc);
}

std::vector<unsigned char> encode_png(const RasterImage& image) {
  // The samples are copied unscaled under a bit depth of 8, where white is 255; another maxval
  // would come out with wrong brightness.
  if (image.maxval != 255) throw std::runtime_error("PNG output needs 8-bit samples");
  size_t row = static_cast<size_t>(image.width) * image.channels;
  std::vector<unsigned char> raw;
  // Each row has one filter byte in front: a 2 by 2 RGB image takes (6 + 1) * 2 = 14 bytes.
  raw.reserve((row + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0); // no filter
    raw.insert(raw.end(), image.samples.begin() + y * row, image.samples.begin() + (y + 1) * row);
  }
  // The size goes in as the room available and comes back from compress2 as the bytes used, hence
  // the resize afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw std::runtime_error("PNG compression failed");
  packed.resize(packed_size);

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put32(header, static_cast<unsigned long>(image.width));
  put32(header, static_cast<unsigned long>(image.height));
  header.push_back(8);                           // bit depth
  header.push_back(image.channels == 3 ? 2 : 0); // colour type
  // Compression method 0 (deflate), filter method 0 and no interlacing.
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", {});
  return out;
}

} // namespace

std::string image_format_of(const std::string& path) {
  // Only the text after the last dot counts, in any case: "a.PNG" gives "png", while "a.png/b"
  // leaves "png/b" and gives "".
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png" || ext == "ppm" || ext == "pgm" || ext == "pbm") return ext;
  return "";
}

void write_image(const std::string& path, const RasterImage& image) {
  if (image_format_of(path) != "png") {
    size_t row_bytes = static_cast<size_t>(image.width) * image.channels;
    // The whole image is passed as one band, so the callback copies all rows in a single call.
    write_pnm_rows(path, image.width, image.height, image.channels, image.maxval, image.height,
                   [&](int top, int count, unsigned char* rows) {
                     std::memcpy(rows, image.samples.data() + row_bytes * top, row_bytes * count);
                   });
    return;
  }
  std::vector<unsigned char> bytes = encode_png(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // result counts because buffered bytes may only reach the disk here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
}

namespace {

// Rows are gathered into writes of about this size: the C library sends a
// row larger than the free space of its buffer straight to the system in
// 4 KB blocks, one call each, whatever buffer size it was given.
constexpr size_t ROWS_BUFFER = size_t(128) << 10;

// An output file written by rows of `row_bytes` filled in place, up to
// `rows_per_write` at a time.
class RowFile {
public:
  RowFile(const std::string& path, size_t row_bytes, size_t rows_per_write)
      : path(path), f(std::fopen(path.c_str(), "wb")), row_bytes(row_bytes),
        rows_per_write(std::max<size_t>(1, rows_per_write)) {
    if (!f) fail();
  }
  ~RowFile() {
    if (f) std::fclose(f);
  }
  RowFile(const RowFile&) = delete;
  RowFile& operator=(const RowFile&) = delete;

  void header(const std::string& text) {
    if (std::fputs(text.c_str(), f) < 0) fail();
  }
  // Space for the next `count` rows (at most rows_per_write).
  unsigned char* next_rows(size_t count) {
    // The returned space is counted as filled at once, so the caller must store the rows before
    // the next call or close, either of which may write them out and reuse the buffer.
    if (rows + count > rows_per_write) flush();
    if (pending.empty()) pending.resize(rows_per_write * row_bytes);
    unsigned char* at = pending.data() + row_bytes * rows;
    rows += count;
    return at;
  }
  void close() {
    flush();
    const bool ok = std::fclose(f) == 0;
    // Cleared before a failure is raised, or the destructor would close the same file twice.
    f = nullptr;
    if (!ok) fail();
  }

private:
  void flush() {
    const size_t bytes = row_bytes * rows;
    rows = 0;
    if (bytes && std::fwrite(pending.data(), 1, bytes, f) != bytes) fail();
  }
  [[noreturn]] void fail() const {
    throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
  }

  std::string path;
  std::FILE* f;
  size_t row_bytes, rows_per_write, rows = 0;
  std::vector<unsigned char> pending;
};

// For rows of 5760 bytes this gives 131072 / 5760 = 22. Rows wider than the buffer give 1, and the
// inner maximum avoids a division by zero for empty rows.
size_t rows_of_buffer(size_t row_bytes) {
  return std::max<size_t>(1, ROWS_BUFFER / std::max<size_t>(1, row_bytes));
}

} // namespace

void write_pnm_rows(const std::string& path, int width, int height, int channels, int maxval,
                    int rows_per_fill,
                    const std::function<void(int, int, unsigned char*)>& fill_rows) {
  const size_t row_bytes = static_cast<size_t>(width) * channels;
  // Bands larger than the buffer go out one at a time.
  const size_t band = static_cast<size_t>(std::clamp(rows_per_fill, 1, std::max(1, height)));
  // The buffer holds whole bands, as each band is filled in one contiguous piece. With room for 22
  // rows, bands of 8 give 22 / 8 * 8 = 16 rows; bands of 64 give 0, so the maximum makes room for
  // one band.
  RowFile file(path, row_bytes, std::max(band, rows_of_buffer(row_bytes) / band * band));
  file.header("P" + std::to_string(channels == 3 ? 6 : 5) + "\n" + std::to_string(width) + " " +
              std::to_string(height) + "\n" + std::to_string(maxval) + "\n");
  for (int top = 0; top < height; top += static_cast<int>(band)) {
    // The last band may be shorter: 20 rows in bands of 8 go out as 8, 8 and 4.
    const int count = std::min(static_cast<int>(band), height - top);
    fill_rows(top, count, file.next_rows(static_cast<size_t>(count)));
  }
  file.close();
}

void write_pbm_rows(const std::string& path, int width, int height,
                    const std::function<void(int, unsigned char*)>& fill_row) {
  const size_t packed_bytes = (static_cast<size_t>(width) + 7) / 8;
  RowFile file(path, packed_bytes, rows_of_buffer(packed_bytes));
  file.header("P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n");
  std::vector<unsigned char> gray(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    fill_row(y, gray.data());
    unsigned char* packed = file.next_rows(1);
    // The buffer is reused after each flush and the loop below only sets bits, so old ones must be
    // cleared first.
    std::fill_n(packed, packed_bytes, 0);
    // The leftmost pixel is the highest bit and a set bit is black: a dark pixel at x = 10 sets
    // 0x80 >> 2 = 0x20 in byte 1.
    for (int x = 0; x < width; ++x)
      if (gray[x] < 128) packed[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  }
  file.close();
}
