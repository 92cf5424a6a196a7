// Builders of tiny image files for the reader tests: BMP by hand, TIFF, GIF
// and JPEG through their libraries, all in memory or in a temporary folder.
#pragma once

#include "core/GException.h"
#include "pixel/PixelImage.h"
#include "readers/InputStreams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_images {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, unsigned v) {
  b.push_back(v & 255), b.push_back((v >> 8) & 255);
}
inline void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 255);
}

// A BMP file: `pixels` are the rows as stored (already padded).
struct Bmp {
  int header_size = 40;
  int width = 1, height = 1; // negative height: top-down
  int bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> palette; // 0xRRGGBB
  std::vector<uint32_t> masks;   // after the 40-byte header, or inside a larger one
  Bytes pixels;
  int32_t ppm = 0;
  Bytes build() const {
    Bytes h;
    const int entry = header_size == 12 ? 3 : 4;
    const bool masks_after = header_size == 40 && !masks.empty();
    const uint32_t offset =
        14 + header_size + (masks_after ? 4 * masks.size() : 0) + entry * palette.size();
    h.push_back('B'), h.push_back('M');
    put32(h, offset + pixels.size());
    put32(h, 0);
    put32(h, offset);
    put32(h, header_size);
    if (header_size == 12) {
      put16(h, width), put16(h, height), put16(h, 1), put16(h, bits);
    } else {
      put32(h, width), put32(h, height), put16(h, 1), put16(h, bits);
      put32(h, compression), put32(h, pixels.size()), put32(h, ppm), put32(h, ppm);
      put32(h, palette.size()), put32(h, 0);
      for (int i = 40; i < header_size; i += 4)
        put32(h, header_size > 40 && (i - 40) / 4 < (int)masks.size() ? masks[(i - 40) / 4] : 0);
    }
    if (masks_after)
      for (uint32_t m : masks) put32(h, m);
    for (uint32_t c : palette) {
      h.push_back(c & 255), h.push_back((c >> 8) & 255), h.push_back((c >> 16) & 255);
      if (entry == 4) h.push_back(0);
    }
    h.insert(h.end(), pixels.begin(), pixels.end());
    return h;
  }
};

inline Bytes bytes_of(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

inline Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A temporary folder removed with the object.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/nefoedit-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name, const Bytes& data) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary).write((const char*)data.data(), data.size());
    return p;
  }
};

// A TIFF written by libtiff; `sample(x, y, s)` gives each stored sample.
struct Tiff {
  int width = 1, height = 1, bits = 8, spp = 1;
  int photometric = 1;
  int planar = 1;
  int tile = 0; // tile side (multiple of 16), 0 for strips
  int orientation = 0;
  int resolution_unit = 0;
  float xres = 0, yres = 0;
  int compression = 1;
  int pages = 1;
  std::vector<uint16_t> colormap; // red, green, blue runs of 2^bits entries each
  std::function<unsigned(int x, int y, int s)> sample = [](int, int, int) { return 0u; };
  Bytes build() const;
};

Bytes write_tiff(const Tiff& t);
// A GIF of palette indexes (0xRRGGBB entries, 2..256 of them, a power of two).
Bytes write_gif(int width, int height, const std::vector<uint32_t>& palette,
                const std::vector<uint8_t>& indexes, bool interlaced);
// A JPEG of grey (1) or RGB (3) samples; `exif` writes an APP1 marker instead
// of the JFIF one.
Bytes write_jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                 bool exif = false);

inline Bytes Tiff::build() const {
  return write_tiff(*this);
}

} // namespace test_images
