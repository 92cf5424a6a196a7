// Loads the input with GIFFManager and saves it; whatever loads must save,
// and the saved file must load and save again to the same bytes.
#include "core/GException.h"
#include "io/GIFFManager.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

GP<GCArray> save(GIFFManager& manager) {
  MemoryByteStream out;
  manager.save_file(out);
  return out.get_data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  GIFFManager manager;
  try {
    MemoryByteStream in(data, static_cast<int>(size));
    manager.load_file(in);
  } catch (const GException&) {
    return 0;
  }
  if (manager.get_top_level()->get_name().is_empty()) return 0; // nothing loaded
  // A tree read from a file must be writable and stable from then on.
  GP<GCArray> first = save(manager);
  GIFFManager again;
  MemoryByteStream reread(first);
  again.load_file(reread);
  GP<GCArray> second = save(again);
  if (first->size() != second->size() ||
      std::memcmp(first->data(), second->data(), static_cast<size_t>(first->size())) != 0)
    __builtin_trap();
  // Name lookups on whatever was loaded.
  try {
    manager.count_chunks("INFO");
    manager.get_chunk("ANTa[1]");
    manager.delete_chunk("INFO");
  } catch (const GException&) {
  }
  return 0;
}
