// Walks the chunk tree of the input with IFFByteStream, reading every byte of
// every chunk; damaged input must only ever raise GException.
#include "core/GException.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>

namespace {

void walk(IFFByteStream& iff) {
  for (;;) {
    GString id;
    int raw_offset = 0, raw_size = 0;
    int depth = iff.depth();
    int size = iff.get_chunk(id, &raw_offset, &raw_size);
    if (iff.depth() == depth) return;
    if (size < 0 || iff.chunk_data_end() < iff.chunk_data_start()) __builtin_trap();
    if (iff.is_composite()) {
      walk(iff);
    } else {
      char buf[257];
      int total = 0, got;
      while ((got = iff.read(buf, sizeof(buf))) > 0) total += got;
      if (total > size) __builtin_trap();
    }
    iff.close_chunk();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  try {
    MemoryByteStream stream(data, static_cast<int>(size));
    IFFByteStream iff(stream);
    walk(iff);
  } catch (const GException&) {
  }
  return 0;
}
