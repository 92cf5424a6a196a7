#include "commands.h"

#include "core/GException.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

const NefoCommand nefo_commands[] = {
    {"info", "print the chunk tree of a document", info_command, info_usage},
    {"annotations", "check annotation text", annotations_command, annotations_usage},
    {"render", "render a page as PNG, PPM or PGM", render_command, render_usage},
    {"convert", "compress images into a document", convert_command, convert_usage},
    {"bundle", "join documents into a bundle, or take one apart", bundle_command, bundle_usage},
    {"thumbnail", "write a small picture of the first page", thumbnail_command, thumbnail_usage},
};
const int nefo_command_count = sizeof(nefo_commands) / sizeof(nefo_commands[0]);

namespace {

std::string one_line(const char* message) {
  // The library's multi-line messages are joined with blanks.
  std::string line(message ? message : "");
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

} // namespace

std::string explain_message(const char* message) {
  static const struct {
    const char* library_text;
    const char* meaning;
  } terse[] = {
      {"EOF", "the file ends early"},
      {GException::outofmemory, "not enough memory for this file"},
      {"Unable to decode this file", "the file cannot be read as an image"},
      {"STOP", "decoding was stopped"},
  };
  const std::string line = one_line(message);
  for (const auto& t : terse)
    if (line == t.library_text) return std::string(t.meaning) + " (" + line + ")";
  return line;
}

void nefo_error(const char* message) {
  std::fprintf(stderr, "nefo: %s\n", one_line(message).c_str());
}

void nefo_error(const std::string& file, const char* message) {
  std::fprintf(stderr, "nefo: %s: %s\n", file.c_str(), explain_message(message).c_str());
}

void nefo_warning(const std::string& file, const char* message) {
  std::fprintf(stderr, "nefo: %s: warning: %s\n", file.c_str(), one_line(message).c_str());
}

bool parse_int(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

namespace {

void print_usage(std::FILE* out) {
  std::fprintf(out, "usage: nefo COMMAND [ARGUMENTS]\n\n"
                    "Inspects, renders, makes and takes apart Nefo documents.\n\n"
                    "commands:\n");
  for (int i = 0; i < nefo_command_count; ++i)
    std::fprintf(out, "  %-12s %s\n", nefo_commands[i].name, nefo_commands[i].summary);
  std::fprintf(out, "\n'nefo COMMAND --help' describes one command.\n");
}

bool is_help(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "help") == 0;
}

// The block prepare_heap keeps (volatile: it is never read, and may not be
// dropped for that).
void* volatile heap_head_filler = nullptr;

// Pictures and page bitmaps are mapped on their own (core/ZeroedMemory.h);
// what a conversion allocates besides, thousands of shape bitmaps and its
// growing output streams, comes from the heap, which stays with the process
// once freed. The heap is reserved ahead and marked for large pages, so that
// touching it for the first time costs one fault every 2 MB instead of one
// every 4 KB (about a tenth of a fax page's conversion time).
void prepare_heap() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest value allowed
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  void* start = sbrk(0);
  // Grows the heap by the pad, untouched (volatile: the pair is not elided).
  void* volatile block = std::malloc(1 << 20);
  std::free(block);
  void* end = sbrk(0);
  constexpr uintptr_t LARGE = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + LARGE - 1) & ~(LARGE - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(LARGE - 1);
  if (from >= to) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  // The heap rarely starts on a large-page boundary, and the first large
  // allocations would begin below it, on small pages. A block held for the life
  // of the process (never touched, so it costs no memory) fills the heap up
  // to the boundary.
  void* volatile probe = std::malloc(64);
  const uintptr_t next = reinterpret_cast<uintptr_t>(probe);
  constexpr uintptr_t CHUNK_OVERHEAD = 64;
  if (next + CHUNK_OVERHEAD < from) heap_head_filler = std::malloc(from - next - CHUNK_OVERHEAD);
  std::free(probe);
#endif
}

} // namespace

int main(int argc, char** argv) {
  prepare_heap();
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  if (is_help(argv[1])) {
    if (argc > 2) {
      for (int i = 0; i < nefo_command_count; ++i)
        if (std::strcmp(argv[2], nefo_commands[i].name) == 0) {
          nefo_commands[i].usage();
          return 0;
        }
    }
    print_usage(stdout);
    return 0;
  }
  for (int i = 0; i < nefo_command_count; ++i)
    if (std::strcmp(argv[1], nefo_commands[i].name) == 0)
      return nefo_commands[i].run(argc - 2, argv + 2);
  std::fprintf(stderr, "nefo: unknown command '%s' (see 'nefo --help')\n", argv[1]);
  return 2;
}
