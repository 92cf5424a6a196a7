// Feeds arbitrary bytes through format detection to every reader (GIF, JPEG
// and TIFF through their libraries, BMP and PNM of our own); the first byte
// picks the page, so multi-page TIFF paths are reached too.
#include "core/GException.h"
#include "pixel/PixelImage.h"
#include "readers/InputStreams.h"
#include "readers/InputToPixel.h"
#include "readers/TiffReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PixelImage::set_byte_limit(64 << 20);
  if (size < 1) return 0;
  const int page = 1 + (data[0] & 3);
  try {
    MemoryInput in(data + 1, size - 1);
    GP<PixelImage> image = read_input_image(in, "fuzz", page, 100);
    if (image) image->row(image->height() - 1)[image->bytes_per_row() - 1] ^= 1;
  } catch (const GException&) {
  }
  if (size > 4 && (data[1] == 'I' || data[1] == 'M')) {
    try {
      MemoryInput in(data + 1, size - 1);
      tiff_page_count(in, "fuzz");
    } catch (const GException&) {
    }
  }
  return 0;
}
