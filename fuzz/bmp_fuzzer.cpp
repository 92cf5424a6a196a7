// Feeds arbitrary bytes to the BMP reader.
#include "core/GException.h"
#include "pixel/PixelImage.h"
#include "readers/BmpReader.h"
#include "readers/InputStreams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small images keep each run fast; the limit checks stay exercised.
  PixelImage::set_byte_limit(64 << 20);
  try {
    MemoryInput in(data, size);
    GP<PixelImage> image = read_bmp(in);
    if (image) image->row(image->height() - 1)[image->bytes_per_row() - 1] ^= 1;
  } catch (const GException&) {
  }
  return 0;
}
