// Decodes run-length data into a bitmap whose size comes from the first four
// input bytes, and checks that encoding gives the runs back.
#include "core/GException.h"
#include "image/GBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 20)) return 0;
  // Up to 255 rows of up to 4095 columns: long runs, small allocations.
  int rows = data[1];
  int columns = ((data[2] << 8) | data[3]) & 0x0FFF;
  GP<GBitmap> bm = new GBitmap;
  try {
    bm->init(rows, columns, data[0] >> 5);
    bm->decode(data + 4, static_cast<int>(size - 4));
  } catch (const GException&) {
    return 0;
  }
  // A decoded bitmap always encodes, and the runs decode to the same pixels.
  GP<GCArray> runs = bm->encode();
  GBitmap back(rows, columns, 1);
  back.decode(reinterpret_cast<const unsigned char*>(runs->data()), runs->size());
  for (int r = 0; r < rows; ++r)
    if (std::memcmp(back[r], (*bm)[r], static_cast<size_t>(columns)) != 0) __builtin_trap();
  bm->compress();
  GBitmap target(rows / 3 + 1, columns / 3 + 1);
  target.set_grays(10);
  target.blit(bm, -1, -2, 3);
  return 0;
}
