// Small bilevel shapes written as text rows ('X' black, top row first), and
// whole record streams decoded, for the decoder and encoder tests.
#pragma once

#include "codec/JB2Codec.h"
#include "common/BufferStream.h"

#include <string>
#include <vector>

// `columns` gives the width of a shape without rows.
inline GP<GBitmap> bitmap_of(const std::vector<std::string>& rows_top_down, int columns = -1) {
  const int h = static_cast<int>(rows_top_down.size());
  const int w = columns >= 0 ? columns : h ? static_cast<int>(rows_top_down[0].size()) : 0;
  GP<GBitmap> bm = new GBitmap(h, w);
  for (int i = 0; i < h; ++i)
    for (int c = 0; c < w; ++c) (*bm)[h - 1 - i][c] = rows_top_down[i][c] == 'X';
  return bm;
}

inline std::vector<std::string> rows_of(const GBitmap& bm) {
  std::vector<std::string> rows;
  for (int r = bm.rows() - 1; r >= 0; --r) {
    std::string row;
    for (int c = 0; c < bm.columns(); ++c) row += bm[r][c] ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

inline GP<JB2Image> decode_jb2(const std::vector<unsigned char>& bytes) {
  BufferStream in(bytes);
  GP<JB2Image> image = new JB2Image;
  JB2Codec codec(in);
  codec.code(image);
  return image;
}
