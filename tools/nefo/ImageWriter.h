// Writes rendered pages as PNG, PPM or PGM files (rows top row first).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RasterImage {
  int width = 0;
  int height = 0;
  int channels = 1;                   // 1 gray, 3 RGB
  int maxval = 255;                   // PGM/PPM maxval (a PNG needs 255)
  std::vector<unsigned char> samples; // top row first
};

// The format from the file name's extension: "png", "ppm", "pgm", "pbm" or "".
std::string image_format_of(const std::string& path);
// Raises std::runtime_error with a one-line message on failure.
void write_image(const std::string& path, const RasterImage& image);

// Writes a PPM (3 channels) or PGM (1 channel) file band by band, without
// holding the whole image: `fill_rows(top, count, rows)` stores rows top to
// top + count - 1 (0 = top row) one after the other at `rows`, width *
// channels bytes each; every band but the last has rows_per_fill rows.
// Raises std::runtime_error like write_image.
void write_pnm_rows(const std::string& path, int width, int height, int channels, int maxval,
                    int rows_per_fill,
                    const std::function<void(int, int, unsigned char*)>& fill_rows);

// Writes a PBM file (1 bit per pixel, black where the gray sample is below
// 128); `fill_row` stores row y as `width` gray samples.
void write_pbm_rows(const std::string& path, int width, int height,
                    const std::function<void(int, unsigned char*)>& fill_row);
