// nefo info FILE: the chunk tree of an IFF document.
#include "commands.h"

#include "core/GException.h"
#include "io/IFFTree.h"
#include "io/StdioByteStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Lists the chunks of one file through list_iff_chunks, prints whatever was collected even when
// reading broke off, and adds the page descriptions only after a complete read.
void info_usage() {
  std::printf("usage: nefo info FILE\n\n"
              "Prints the chunk tree of FILE: one line per chunk, indented by depth, with\n"
              "its full id, its size and the offset of its header.\n\n"
              "Exit status: 0 printed, 1 failure, 2 usage.\n");
}

int info_command(int argc, char** argv) {
  if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
    info_usage();
    return 0;
  }
  if (argc != 1) {
    nefo_error("usage: nefo info FILE");
    return 2;
  }
  GList<IFFChunkInfo> chunks;
  const char* failure = nullptr;
  // Declared out here because failure points to its text, which must outlive the handler.
  GException error;
  try {
    StdioByteStream file(argv[0], "rb");
    list_iff_chunks(file, chunks);
  } catch (const GException& e) {
    error = e;
    failure = error.get_message();
  } catch (const std::bad_alloc&) {
    failure = GException::outofmemory;
  }
  // What was read before a failure is still worth showing.
  for (GPosition p = chunks.firstpos(); p; ++p)
    std::printf("%s\n", format_iff_chunk(chunks[p]).c_str());
  if (!failure) print_page_descriptions(argv[0]);
  // Flushed before any error is printed, so the tree comes first when both streams share a
  // terminal, and a failed flush gives status 1.
  if (std::fflush(stdout) != 0) {
    nefo_error(std::strerror(errno));
    return 1;
  }
  if (failure) {
    nefo_error(argv[0], failure);
    return 1;
  }
  return 0;
}
