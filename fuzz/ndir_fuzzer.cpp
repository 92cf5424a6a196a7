// The navigation directory text and the bundle directory (DIR0) parsers.
#include "document/NefmDir0.h"
#include "document/NefoNavDir.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>

// Gives the same bytes to two parsers in separate try blocks, so input that the first rejects with
// a GException still reaches the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  try {
    MemoryByteStream text(data, static_cast<int>(size));
    GP<NefoNavDir> dir = new NefoNavDir(text, GURL("file:///fuzz/directory"));
    for (int page = 0; page < dir->get_pages_num(); ++page) {
      GURL url = dir->page_to_url(page);
      // A trap ends the process instead of throwing, so the catch below cannot mistake a failed
      // check for rejected input.
      if (dir->url_to_page(url) < 0) __builtin_trap();
      GString name = dir->page_to_name(page);
      if (name.is_empty() || name.search('/') >= 0) __builtin_trap();
    }
  } catch (const GException&) {
  }
  try {
    MemoryByteStream bytes(data, static_cast<int>(size));
    NefmDir0 dir0;
    dir0.decode(bytes);
    if (dir0.get_size() < 2) __builtin_trap();
  } catch (const GException&) {
  }
  return 0;
}
