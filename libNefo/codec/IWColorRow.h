// The conversion of one row of reconstructed wavelet samples (luminance and
// two chrominance components, in the coefficient domain) into 8-bit colour
// pixels. Every path gives the same bytes; on x86 processors with SSSE3 the
// row goes 16 pixels at a time.
#pragma once

namespace iw_color_row {

// Where red, green and blue go in each 3-byte pixel.
enum class Order { rgb, bgr };

// The samples of one row. `cb` and `cr` null: a gray image. `half_chroma`:
// chrominance sample x / 2 covers pixels x and x + 1.
struct Samples {
  const short* luma = nullptr;
  const short* cb = nullptr;
  const short* cr = nullptr;
  bool half_chroma = false;
};

// Writes the n pixels of the row to out (3 n bytes).
void convert(const Samples& row, int n, unsigned char* out, Order order);

// The same through the portable code only, for comparison in tests.
void convert_portable(const Samples& row, int n, unsigned char* out, Order order);

} // namespace iw_color_row
