// Writes rendered pages as PNG, PPM or PGM files (rows top row first).
#pragma once

#include <string>
#include <vector>

struct RasterImage {
  int width = 0;
  int height = 0;
  int channels = 1;                   // 1 gray, 3 RGB
  int maxval = 255;                   // PGM/PPM maxval (a PNG needs 255)
  std::vector<unsigned char> samples; // top row first
};

// The format from the file name's extension: "png", "ppm", "pgm" or "".
std::string image_format_of(const std::string& path);
// Raises std::runtime_error with a one-line message on failure.
void write_image(const std::string& path, const RasterImage& image);
