// Helpers of the page encoder tests: a small PBM reader, encoding and
// decoding through our decoder, and page comparison.
#pragma once

#include "codec/JB2Codec.h"
#include "common/BufferStream.h"
#include "jb2/JB2Encoder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace jb2test {

// Reads a raw (P4) or plain (P1) PBM file: 1 is black, first row on top.
inline GP<GBitmap> read_pbm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t i = 0;
  auto token = [&]() {
    for (;;) {
      while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
      if (i < data.size() && data[i] == '#') {
        while (i < data.size() && data[i] != '\n') ++i;
        continue;
      }
      break;
    }
    size_t start = i;
    while (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    return data.substr(start, i - start);
  };
  std::string magic = token();
  int w = std::stoi(token()), h = std::stoi(token());
  GP<GBitmap> bm = new GBitmap(h, w);
  if (magic == "P4") {
    ++i; // the single white space after the height
    size_t stride = (static_cast<size_t>(w) + 7) / 8;
    if (data.size() < i + stride * h) throw std::runtime_error("short PBM " + path);
    for (int y = 0; y < h; ++y) {
      const unsigned char* src =
          reinterpret_cast<const unsigned char*>(data.data()) + i + stride * y;
      unsigned char* row = (*bm)[h - 1 - y];
      for (int x = 0; x < w; ++x) row[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
  } else if (magic == "P1") {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        while (i < data.size() && data[i] != '0' && data[i] != '1') ++i;
        (*bm)[h - 1 - y][x] = data.at(i++) == '1';
      }
  } else {
    throw std::runtime_error("not a PBM file " + path);
  }
  return bm;
}

// A bitmap from rows drawn with 'X' for black, top row first.
inline GP<GBitmap> bitmap_of(const std::vector<std::string>& rows_top_down) {
  int h = static_cast<int>(rows_top_down.size());
  int w = h ? static_cast<int>(rows_top_down[0].size()) : 0;
  GP<GBitmap> bm = new GBitmap(h, w);
  for (int i = 0; i < h; ++i)
    for (int c = 0; c < w; ++c) (*bm)[h - 1 - i][c] = rows_top_down[i][c] == 'X';
  return bm;
}

inline std::vector<unsigned char> encode(const GBitmap& page, JB2Encoder::Mode mode,
                                         JB2Encoder::Statistics* stats = nullptr) {
  BufferStream out;
  JB2Encoder::Statistics s = JB2Encoder::encode(page, out, mode);
  if (stats) *stats = s;
  return out.data;
}

// The decoded page at full resolution.
inline GP<GBitmap> decode(const std::vector<unsigned char>& bytes) {
  BufferStream in(bytes);
  GP<JB2Image> image = new JB2Image;
  JB2Codec codec(in);
  codec.code(image);
  return image->get_bitmap(1, 1);
}

// Pixels that differ between two pages of the same size (-1 if sizes differ).
inline long long differences(const GBitmap& a, const GBitmap& b) {
  if (a.rows() != b.rows() || a.columns() != b.columns()) return -1;
  long long n = 0;
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.columns(); ++c) n += (a[r][c] != 0) != (b[r][c] != 0);
  return n;
}

// Changed pixels whose 3 x 3 neighbourhood in `original` holds one colour
// only: ink added or removed away from any edge.
inline long long changes_off_edges(const GBitmap& original, const GBitmap& other) {
  long long n = 0;
  for (int r = 0; r < original.rows(); ++r)
    for (int c = 0; c < original.columns(); ++c) {
      if ((original[r][c] != 0) == (other[r][c] != 0)) continue;
      int ink = 0, seen = 0;
      for (int y = r - 1; y <= r + 1; ++y)
        for (int x = c - 1; x <= c + 1; ++x) {
          if (y < 0 || x < 0 || y >= original.rows() || x >= original.columns()) continue;
          ++seen;
          ink += original[y][x] != 0;
        }
      n += ink == 0 || ink == seen;
    }
  return n;
}

} // namespace jb2test
