// Decodes a JB2 record stream from the input and renders the page mask.
#include "codec/JB2Codec.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  MemoryByteStream in(data, static_cast<int>(size));
  GP<JB2Image> image = new JB2Image;
  try {
    JB2Codec codec(in);
    // Instrumented decoding is slow: keep each input to a few million pixels.
    codec.set_pixel_budget(1 << 22);
    codec.code(image);
  } catch (const GException&) {
    return 0;
  }
  try {
    // Render whole at the smallest reduction that keeps the output small,
    // and a clipped part at the reduction picked by the last input byte.
    long long area = static_cast<long long>(image->get_width()) * image->get_height();
    int subsample = 1;
    while (area / (static_cast<long long>(subsample) * subsample) > (1 << 22)) ++subsample;
    if (subsample < 16) image->get_bitmap(subsample, 4);
    int s = 1 + (size ? data[size - 1] % 15 : 0);
    GRect part(-7, 3, 200, 150);
    GP<GBitmap> bm = image->get_bitmap(part, s, 1);
    if (bm->rows() != 150 || bm->columns() != 200) __builtin_trap();
  } catch (const GException&) {
  }
  return 0;
}
