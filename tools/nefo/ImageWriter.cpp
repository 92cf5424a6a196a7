#include "ImageWriter.h"

#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

void put32(std::vector<unsigned char>& out, unsigned long v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void png_chunk(std::vector<unsigned char>& out, const char* type,
               const std::vector<unsigned char>& data) {
  put32(out, data.size());
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  unsigned long crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, crc);
}

std::vector<unsigned char> encode_png(const RasterImage& image) {
  if (image.maxval != 255) throw std::runtime_error("PNG output needs 8-bit samples");
  size_t row = static_cast<size_t>(image.width) * image.channels;
  std::vector<unsigned char> raw;
  raw.reserve((row + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0); // no filter
    raw.insert(raw.end(), image.samples.begin() + y * row, image.samples.begin() + (y + 1) * row);
  }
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
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", {});
  return out;
}

std::vector<unsigned char> encode_pnm(const RasterImage& image) {
  char head[64];
  int n = std::snprintf(head, sizeof(head), "P%d\n%d %d\n%d\n", image.channels == 3 ? 6 : 5,
                        image.width, image.height, image.maxval);
  std::vector<unsigned char> out(head, head + n);
  out.insert(out.end(), image.samples.begin(), image.samples.end());
  return out;
}

} // namespace

std::string image_format_of(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png" || ext == "ppm" || ext == "pgm") return ext;
  return "";
}

void write_image(const std::string& path, const RasterImage& image) {
  std::string format = image_format_of(path);
  std::vector<unsigned char> bytes = format == "png" ? encode_png(image) : encode_pnm(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
}
