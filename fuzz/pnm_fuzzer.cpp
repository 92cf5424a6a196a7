// Feeds arbitrary bytes to the PNM reader.
#include "core/GException.h"
#include "pixel/PixelImage.h"
#include "readers/InputStreams.h"
#include "readers/PnmReader.h"

#include <cstddef>
#include <cstdint>

// Parses the input under a 64 MiB image limit, taking a GException as an ordinary rejection.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PixelImage::set_byte_limit(64 << 20);
  try {
    MemoryInput in(data, size);
    GP<PixelImage> image = read_pnm(in);
    // Touches the last row's final byte, so a sanitizer can catch an undersized buffer.
    if (image) image->row(image->height() - 1)[image->bytes_per_row() - 1] ^= 1;
  } catch (const GException&) {
  }
  return 0;
}
