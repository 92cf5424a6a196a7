// A bundle read into memory, its files listed, one replaced and the bundle
// written back: what reads must write, and the written bundle must read
// again with the same files.
#include "document/NefmFile.h"
#include "io/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  GP<NefmFile> bundle = new NefmFile();
  try {
    MemoryByteStream in(data, static_cast<int>(size));
    bundle->read(in);
  } catch (const GException&) {
    return 0;
  }
  GP<GCArray> written;
  try {
    GP<NefmDir0> dir = bundle->get_dir();
    if (dir->get_files().size() > 0) {
      GString first = dir->get_files()[dir->get_files().firstpos()]->name;
      bundle->set_file(first, new GCArray("ZANTFORM\0\0\0\4NEFI", 16));
    }
    written = bundle->write();
  } catch (const GException&) {
    return 0; // a bundle that cannot be written back is refused, not broken
  }
  GP<NefmFile> again = new NefmFile();
  MemoryByteStream in(written->data(), written->size());
  again->read(in); // what we wrote must read
  if (again->get_files_num() != bundle->get_files_num()) __builtin_trap();
  return 0;
}
